/*
 * Shows a record as editable controls and writes the edits back. Show decodes the record into a
 * definition type and builds the display over it. Commit moves the editors' values into that type,
 * encodes it into a copy of the record and hands the copy's bytes to the session.
 */
#include "tools/studio/RecordViewer.h"

#include <QLabel>
#include <QVBoxLayout>

#include "myrel/common/Error.h"
#include "myrel/editor/DefinitionTypeDisplay.h"
#include "myrel/gamebin/RecordError.h"
#include "tools/studio/StudioSession.h"

namespace Myrel::Studio {

using Archives::GameBINEntry;
using ContentManagement::GameBIN::DefinitionTypeDisplay;
using ContentManagement::GameBIN::RecordError;

namespace {

// Messages of the schema break lines with CR LF ("Control ID=1A2B" CR LF the member's message).
std::string OneLine(std::string text) {
  // The search resumes at the inserted ": ", which cannot match again, so "ID=1A2B" CR LF "Bad"
  // becomes "ID=1A2B: Bad" and the loop ends.
  for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at)) text.replace(at, 2, ": ");
  return text;
}

}  // namespace

RecordViewer::RecordViewer(QWidget* parent) : QWidget(parent) {
  setObjectName("recordViewer");
  m_Title = new QLabel(this);
  m_Title->setObjectName("recordTitle");
  m_Layout = new QVBoxLayout(this);
  m_Layout->addWidget(m_Title);
}

void RecordViewer::Clear() {
  // The display was built on a reference to *m_Type, so it has to go before the type does.
  // Deleting it also takes it out of the layout.
  delete m_Display;
  m_Display = nullptr;
  m_Type.reset();
  m_Record.reset();
  m_Session = nullptr;
  m_Title->clear();
}

void RecordViewer::Show(StudioSession& session, const std::shared_ptr<GameBINEntry>& record) {
  Clear();
  auto type = session.Install().Defs().GetDefinition(record->Definition());
  if (type == nullptr)
    throw Error("record " + record->Name() + ": the listing has no definition type '" + record->Definition() + "'");
  int32_t consumed = 0;
  try {
    consumed = type->ReadIn(*record);
  } catch (const RecordError& failure) {
    throw FormatError("record " + record->Name(), static_cast<uint64_t>(failure.Offset()), OneLine(failure.what()));
  }
  // Members are set only once decoding has succeeded, so a Show that raises leaves the viewer
  // empty and Commit does nothing.
  m_Session = &session;
  m_Record = record;
  m_Type = std::move(type);
  m_Consumed = consumed;
  m_Title->setText(QString::fromStdString(record->Name() + " (" + record->Definition() + ")"));
  m_Display = new DefinitionTypeDisplay(*m_Type, &session.Refs(), this);
  m_Layout->addWidget(m_Display, 1);
}

void RecordViewer::Commit() {
  if (m_Record == nullptr) return;
  m_Display->ApplyChanges();
  // The type is written into a copy, so that the record changes only when its bytes do.
  const std::vector<uint8_t> before = m_Record->Data();
  GameBINEntry copy(m_Record->Definition(), m_Record->Name(), m_Record->NameEnum(), m_Record->IsXBox(), before,
                    static_cast<int32_t>(before.size()));
  try {
    // If the type read 80 bytes of a 100-byte record, m_Consumed is 80 and the last 20 bytes are
    // carried over from the copy.
    m_Type->WriteKeepingTail(copy, m_Consumed);
  } catch (const RecordError& failure) {
    throw Error("record " + m_Record->Name() + ": " + OneLine(failure.what()));
  }
  m_Session->SetRecordData(*m_Record, copy.Data());
}

}  // namespace Myrel::Studio
