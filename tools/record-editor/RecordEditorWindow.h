#pragma once

#include <QMainWindow>
#include <filesystem>

#include "myrel/editor/DefinitionTypeDisplay.h"
#include "tools/record-editor/RecordSession.h"

namespace Myrel::RecordEditor {

// The editor's window: the record in a DefinitionTypeDisplay, File > Save (Ctrl+S) writing the
// database and the names table where the command line said.
class RecordEditorWindow : public QMainWindow {
  Q_OBJECT

 public:
  RecordEditorWindow(RecordSession& session, std::filesystem::path outDb, std::filesystem::path outNames,
                     QWidget* parent = nullptr);

  ContentManagement::GameBIN::DefinitionTypeDisplay& Display() const { return *m_Display; }

  // Applies the editors' values and saves; false (after a message box saying why) when a value
  // is refused or a file cannot be written, and then nothing is written.
  bool Save();

 private:
  RecordSession& m_Session;
  std::filesystem::path m_OutDb;
  std::filesystem::path m_OutNames;
  ContentManagement::GameBIN::DefinitionTypeDisplay* m_Display;
};

}  // namespace Myrel::RecordEditor
