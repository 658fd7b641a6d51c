#pragma once

#include <QWidget>

#include "myrel/archives/AssetEntry.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace Myrel::Studio {

class StudioSession;

// A text entry (its content, identifier, speaker and sound file) or a text group (the IDs of its
// texts, one a line), editable; Commit writes the edit into the entry through the session.
class TextViewer : public QWidget {
  Q_OBJECT

 public:
  explicit TextViewer(QWidget* parent = nullptr);

  // Raises the entry's errors when it reads as neither a text nor a group.
  void Show(StudioSession& session, Archives::AssetEntry& entry);
  // Raises Myrel::Error for a value the entry cannot hold, leaving it as it was.
  void Commit();
  void Clear();

  QPlainTextEdit& Content() const { return *m_Content; }

 private:
  StudioSession* m_Session = nullptr;
  Archives::AssetEntry* m_Entry = nullptr;
  bool m_IsGroup = false;
  QLabel* m_Kind;
  QLineEdit* m_Identifier;
  QLineEdit* m_Speaker;
  QLineEdit* m_SoundFile;
  QPlainTextEdit* m_Content;
};

}  // namespace Myrel::Studio
