#pragma once

#include <QWidget>
#include <memory>

#include "myrel/databases/GameBINEntry.h"
#include "myrel/gamebin/DefinitionDB.h"
#include "myrel/gamebin/DefinitionType.h"
#include "myrel/gamebin/LinkReferences.h"

class QLabel;
class QVBoxLayout;

namespace Myrel::ContentManagement::GameBIN {
class DefinitionTypeDisplay;
}

namespace Myrel::Studio {

class StudioSession;

// A record decoded into its definition type, in the record editor controls; links jump through
// the session's LinkReferences callbacks.
class RecordViewer : public QWidget {
  Q_OBJECT

 public:
  explicit RecordViewer(QWidget* parent = nullptr);

  // Decodes the record. Raises the schema's errors when it does not decode.
  void Show(StudioSession& session, const std::shared_ptr<Archives::GameBINEntry>& record);
  // Applies the editors' values and writes them into the record through the session (kept for
  // undo when they changed). Raises Myrel::Error when a value is refused, leaving the record as
  // it was. Does nothing without a record.
  void Commit();
  // Forgets the record (before the session reopens its files).
  void Clear();

  const std::shared_ptr<Archives::GameBINEntry>& Record() const { return m_Record; }
  ContentManagement::GameBIN::DefinitionTypeDisplay* Display() const { return m_Display; }

 private:
  StudioSession* m_Session = nullptr;
  std::shared_ptr<Archives::GameBINEntry> m_Record;
  std::unique_ptr<ContentManagement::GameBIN::DefinitionType> m_Type;
  int32_t m_Consumed = 0;  // bytes of the record the type reads; the rest is kept as it is
  ContentManagement::GameBIN::DefinitionTypeDisplay* m_Display = nullptr;
  QLabel* m_Title;
  QVBoxLayout* m_Layout;
};

}  // namespace Myrel::Studio
