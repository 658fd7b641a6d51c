#pragma once

#include <QWidget>

#include "myrel/archives/AssetEntry.h"

class QTreeWidget;

namespace Myrel::Studio {

// Every field of an entry's header record, for entries of no kind with a viewer of its own.
class HeaderViewer : public QWidget {
  Q_OBJECT

 public:
  explicit HeaderViewer(QWidget* parent = nullptr);

  void Show(const Archives::AssetEntry& entry);
  // Rows of name and value, for anything else to show (a bank, a database, the names table).
  void ShowFields(const std::vector<std::pair<std::string, std::string>>& fields);
  QTreeWidget& Fields() const { return *m_Fields; }

 private:
  QTreeWidget* m_Fields;
};

}  // namespace Myrel::Studio
