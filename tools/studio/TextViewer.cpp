/*
 * Puts one text or text group on a form and turns the form back into entry bytes. Show parses the
 * entry, picks the text or the group form and fills the widgets; Commit starts again from the
 * entry, replaces what the form holds and passes the new bytes to the session. Both rely on the
 * remembered session, entry and group flag, so Commit acts on the entry Show last completed and
 * does nothing after Clear. The session and entry are borrowed and must outlive their use here.
 */
#include "tools/studio/TextViewer.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>
#include <charconv>

#include "myrel/common/Error.h"
#include "myrel/text/TextEntryContent.h"
#include "tools/studio/StudioSession.h"

namespace Myrel::Studio {

using ContentManagement::BIGText;
using ContentManagement::BIGTextGroup;
using ContentManagement::TextEntryContent;
using ContentManagement::TextEntryKind;

namespace {

QString Text(const std::string& utf8) { return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())); }

// Blank lines are skipped and the spaces around a number trimmed, so " 12 " followed by an empty
// line and "7" gives 12 and 7. Order and duplicates are kept.
std::vector<uint32_t> ParseIDs(const QString& text) {
  std::vector<uint32_t> ids;
  for (const QString& line : text.split('\n', Qt::SkipEmptyParts)) {
    const std::string word = line.trimmed().toStdString();
    if (word.empty()) continue;
    uint32_t id = 0;
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), id);
    // from_chars stops at the first character that is no digit, so the comparison of end is what
    // refuses "12a". A sign as in "-1" or a number above 4294967295 comes back as an error.
    if (error != std::errc() || end != word.data() + word.size()) {
      throw Error("a text group holds text IDs, one a line: '" + word + "' is none");
    }
    ids.push_back(id);
  }
  return ids;
}

}  // namespace

TextViewer::TextViewer(QWidget* parent) : QWidget(parent) {
  setObjectName("textViewer");
  m_Kind = new QLabel(this);
  m_Identifier = new QLineEdit(this);
  m_Identifier->setObjectName("identifier");
  m_Speaker = new QLineEdit(this);
  m_Speaker->setObjectName("speaker");
  m_SoundFile = new QLineEdit(this);
  m_SoundFile->setObjectName("soundFile");
  m_Content = new QPlainTextEdit(this);
  m_Content->setObjectName("content");
  auto* fields = new QFormLayout;
  fields->addRow("Identifier", m_Identifier);
  fields->addRow("Speaker", m_Speaker);
  fields->addRow("Sound file", m_SoundFile);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(m_Kind);
  layout->addLayout(fields);
  layout->addWidget(m_Content, 1);
}

void TextViewer::Clear() {
  m_Session = nullptr;
  m_Entry = nullptr;
}

void TextViewer::Show(StudioSession& session, Archives::AssetEntry& entry) {
  // The old entry is forgotten before the parse, so when that throws, a later Commit does nothing
  // instead of writing to the entry shown before.
  Clear();
  TextEntryContent content(entry);
  if (content.Kind() == TextEntryKind::Unreadable) throw *content.TextError();
  m_IsGroup = content.Kind() == TextEntryKind::Group;
  for (QLineEdit* field : {m_Identifier, m_Speaker, m_SoundFile}) field->setEnabled(!m_IsGroup);
  if (m_IsGroup) {
    m_Kind->setText("Text group: the IDs of its texts, one a line");
    QStringList lines;
    for (const uint32_t id : content.Group()->Entries()) lines << QString::number(id);
    for (QLineEdit* field : {m_Identifier, m_Speaker, m_SoundFile}) field->clear();
    m_Content->setPlainText(lines.join('\n'));
  } else {
    const BIGText& text = *content.Text();
    m_Kind->setText("Text");
    m_Identifier->setText(Text(text.Identifier()));
    m_Speaker->setText(Text(text.Speaker().value_or("")));
    m_SoundFile->setText(Text(text.SoundFile().value_or("")));
    QString body = Text(text.Content());
    body.replace("\r\n", "\n");
    m_Content->setPlainText(body);
  }
  // Set last, once the form matches the entry, because a non-null entry is what lets Commit write.
  m_Session = &session;
  m_Entry = &entry;
}

void TextViewer::Commit() {
  if (m_Entry == nullptr) return;
  std::vector<uint8_t> bytes;
  if (m_IsGroup) {
    BIGTextGroup group(*m_Entry);
    // A line that is no ID throws here, before the session is called, so the entry keeps its
    // content.
    const std::vector<uint32_t> ids = ParseIDs(m_Content->toPlainText());
    group.SetEntries(ids);
    bytes = group.ToBytes();
  } else {
    BIGText text(*m_Entry);
    text.SetContent(m_Content->toPlainText().toStdString());
    text.SetIdentifier(m_Identifier->text().toStdString());
    // A field left empty that the entry never set stays unset.
    if (text.Speaker() || !m_Speaker->text().isEmpty()) text.SetSpeaker(m_Speaker->text().toStdString());
    // A sound file that was set and is now cleared is stored as an empty string; it does not
    // become unset.
    if (text.SoundFile() || !m_SoundFile->text().isEmpty()) text.SetSoundFile(m_SoundFile->text().toStdString());
    bytes = text.ToBytes();
  }
  m_Session->SetEntryContent(*m_Entry, std::move(bytes), m_Entry->SubHeader());
}

}  // namespace Myrel::Studio
