/*
 * Shows one opened record in an editing widget and turns the Save action into two steps. The
 * widget works on the session's own type and link references, so the session must outlive the
 * window. Saving first moves the editors' values into that type, then has the session encode and
 * write it. An exception in either step becomes a message box and a false result.
 */
#include "tools/record-editor/RecordEditorWindow.h"

#include <QMenuBar>
#include <QMessageBox>
#include <QStatusBar>
#include <exception>

namespace Myrel::RecordEditor {

RecordEditorWindow::RecordEditorWindow(RecordSession& session, std::filesystem::path outDb,
                                       std::filesystem::path outNames, QWidget* parent)
    : QMainWindow(parent), m_Session(session), m_OutDb(std::move(outDb)), m_OutNames(std::move(outNames)) {
  setWindowTitle(QString::fromStdString(session.Record().Name() + " (" + session.Record().Definition() + ") - " +
                                        session.DatabasePath().filename().string()));
  m_Display = new ContentManagement::GameBIN::DefinitionTypeDisplay(session.Type(), &session.Refs(), this);
  setCentralWidget(m_Display);
  QMenu* file = menuBar()->addMenu("&File");
  file->addAction("&Save", QKeySequence::Save, this, [this] { Save(); });
  file->addSeparator();
  file->addAction("&Quit", QKeySequence::Quit, this, &QWidget::close);
}

bool RecordEditorWindow::Save() {
  try {
    // Must precede the session's Save, which encodes whatever the type holds; a refused value
    // returns here before any file is touched.
    m_Display->ApplyChanges();
  } catch (const std::exception& failure) {
    QMessageBox::warning(this, "Error Validating New Value", QString::fromUtf8(failure.what()));
    return false;
  }
  try {
    m_Session.Save(m_OutDb, m_OutNames);
  } catch (const std::exception& failure) {
    QMessageBox::warning(this, "Cannot Save", QString::fromUtf8(failure.what()));
    return false;
  }
  statusBar()->showMessage(QString::fromStdString("Saved " + m_OutDb.string() + " and " + m_OutNames.string()));
  return true;
}

}  // namespace Myrel::RecordEditor
