/*
 * Shows name and value pairs in a two-column list. Show turns an entry's header into such pairs,
 * formatting numbers and bytes as text, and hands them to ShowFields, which other callers can use
 * with rows of their own. Each call replaces the rows of the one before.
 */
#include "tools/studio/HeaderViewer.h"

#include <QHeaderView>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <cstdio>

namespace Myrel::Studio {

namespace {

std::string Hex(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", value);
  return text;
}

std::string HexBytes(const std::vector<uint8_t>& bytes) {
  std::string text;
  for (const uint8_t byte : bytes) {
    // Two digits, a space and the terminator.
    char pair[4];
    std::snprintf(pair, sizeof pair, "%02X ", byte);
    text += pair;
  }
  // Drops the last space, so 0A and FF give "0A FF"; the test keeps pop_back off an empty string,
  // where its behaviour is undefined.
  if (!text.empty()) text.pop_back();
  return text;
}

}  // namespace

HeaderViewer::HeaderViewer(QWidget* parent) : QWidget(parent) {
  setObjectName("headerViewer");
  m_Fields = new QTreeWidget(this);
  m_Fields->setObjectName("fields");
  m_Fields->setColumnCount(2);
  m_Fields->setHeaderLabels({"Field", "Value"});
  m_Fields->setRootIsDecorated(false);
  m_Fields->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(m_Fields);
}

void HeaderViewer::ShowFields(const std::vector<std::pair<std::string, std::string>>& fields) {
  m_Fields->clear();
  for (const auto& [name, value] : fields) {
    auto* row = new QTreeWidgetItem(m_Fields, {QString::fromStdString(name), QString::fromStdString(value)});
    // Lets a value too long for the column be read in full.
    row->setToolTip(1, row->text(1));
  }
}

void HeaderViewer::Show(const Archives::AssetEntry& entry) {
  std::vector<std::pair<std::string, std::string>> fields = {
      {"MagicNumber", Hex(entry.MagicNumber())},
      {"ID", std::to_string(entry.ID())},
      {"Type", std::to_string(entry.Type())},
      {"Length", std::to_string(entry.Length())},
      {"StartOffset", std::to_string(entry.StartOffset())},
      {"DevFileType", std::to_string(entry.DevFileType())},
      {"DevSymbolName", entry.DevSymbolName()},
      {"DevCRC", Hex(entry.DevCRC())},
  };
  const std::vector<std::string> sources = entry.DevSources();
  fields.emplace_back("DevSources", std::to_string(sources.size()));
  // The list is flat, so the indent in the name marks these rows as belonging to the count above;
  // two sources give [0] and [1].
  for (size_t i = 0; i < sources.size(); ++i)
    fields.emplace_back("  DevSources[" + std::to_string(i) + "]", sources[i]);
  fields.emplace_back("SubHeaderLength", std::to_string(entry.GetSubHeaderLength()));
  fields.emplace_back("SubHeader", HexBytes(entry.SubHeader()));
  ShowFields(fields);
}

}  // namespace Myrel::Studio
