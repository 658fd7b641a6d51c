#pragma once

#include <QHash>
#include <QTimer>
#include <QTreeWidget>
#include <functional>
#include <memory>
#include <vector>

#include "myrel/archives/AssetArchive.h"
#include "myrel/archives/AssetEntry.h"
#include "myrel/databases/GameBINArchive.h"
#include "myrel/databases/NamesBINArchive.h"

namespace Myrel::Studio {

class StudioSession;

// The tree of an installation: archives, their banks and entries (symbol, ID, type); databases
// and their records (name, definition type); the names table and its names. It fills in steps
// from the event loop, so that the window stays responsive while a large installation fills it,
// and a filter narrows it by name (of entries, records and names) as the user types.
class InstallationTree : public QTreeWidget {
  Q_OBJECT

 public:
  enum class Kind { Archive, Bank, Entry, Database, Record, NamesTable, Name };
  struct Item {
    Kind kind;
    const void* object = nullptr;  // the archive, bank, entry, database or names table
    const void* owner = nullptr;   // for a record or a name: its database or names table
    int32_t index = -1;            // for a record or a name: its index there
  };

  explicit InstallationTree(QWidget* parent = nullptr);

  // Empties the tree and starts filling it from the session (which must stay open until Fill
  // finishes or Clear is called).
  void Fill(const StudioSession& session);
  void Clear();
  // Stops filling; what is in the tree stays.
  void StopFilling();
  bool Filling() const { return m_Timer.isActive(); }
  // The rows added and the rows a full tree has.
  size_t Added() const { return m_Added; }
  size_t Total() const { return m_Total; }

  // Shows only the entries, records and names whose name holds `text` (any case), and what
  // holds them; empty text shows everything.
  void SetFilter(const QString& text);
  const QString& Filter() const { return m_Filter; }

  static Item ItemOf(const QTreeWidgetItem& row);
  // The row of an archive, bank, entry, database, names table, or record (by its object), or
  // nullptr when the tree has none (yet).
  QTreeWidgetItem* RowOf(const void* object) const { return m_Rows.value(object, nullptr); }

 signals:
  // Rows were added (done of total); Finished when the tree is full or filling stopped.
  void Progress(qulonglong done, qulonglong total);
  void Finished();

 private:
  void FillStep();
  QTreeWidgetItem* AddRow(QTreeWidgetItem* parent, const QStringList& columns, const Item& item);
  bool Matches(const QTreeWidgetItem& row) const;
  void ApplyFilter(QTreeWidgetItem& leaf);

  // The work left: each step adds the next rows of the current list.
  std::vector<std::function<bool(size_t budget)>> m_Work;
  size_t m_Added = 0, m_Total = 0;
  QTimer m_Timer;
  QString m_Filter;
  QHash<const void*, QTreeWidgetItem*> m_Rows;
};

}  // namespace Myrel::Studio
