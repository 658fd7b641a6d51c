/*
 * Fills a tree with the rows of an open session a batch at a time, and narrows it by name. Fill
 * adds the rows for archives, banks, databases and the names table at once and queues a work
 * function for each list of leaves; FillStep, driven by a timer, runs these until its row budget
 * is spent. New leaves are filtered as they arrive, but the rows that hold them wait for a full
 * SetFilter pass, which also runs when filling ends. Rows carry raw pointers into the session,
 * valid only while its objects live.
 */
#include "tools/studio/InstallationTree.h"

#include <QHeaderView>
#include <algorithm>

#include "myrel/archives/AssetBank.h"
#include "myrel/archives/BIGBank.h"
#include "tools/studio/StudioSession.h"

namespace Myrel::Studio {

namespace {

constexpr int kItemRole = Qt::UserRole;
// Rows added per step of the event loop: small enough that the window answers at once.
constexpr size_t kRowsPerStep = 2000;

QString Text(const std::string& utf8) { return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())); }

QString BankName(const Archives::AssetBank& bank, int32_t index) {
  if (const auto* big = dynamic_cast<const Archives::BIGBank*>(&bank)) return Text(big->Name());
  return QString("bank %1").arg(index);
}

}  // namespace

}  // namespace Myrel::Studio

// Lets Item travel in a QVariant. It has to stand outside the namespace and ahead of the fromValue
// and value calls that use it.
Q_DECLARE_METATYPE(Myrel::Studio::InstallationTree::Item)

namespace Myrel::Studio {

InstallationTree::InstallationTree(QWidget* parent) : QTreeWidget(parent) {
  setObjectName("tree");
  setColumnCount(3);
  setHeaderLabels({"Name", "ID", "Type"});
  setUniformRowHeights(true);
  header()->setStretchLastSection(true);
  header()->resizeSection(0, 260);
  header()->resizeSection(1, 70);
  // An interval of zero fires whenever the event loop has handled its pending events.
  m_Timer.setInterval(0);
  connect(&m_Timer, &QTimer::timeout, this, &InstallationTree::FillStep);
}

InstallationTree::Item InstallationTree::ItemOf(const QTreeWidgetItem& row) {
  return row.data(0, kItemRole).value<Item>();
}

QTreeWidgetItem* InstallationTree::AddRow(QTreeWidgetItem* parent, const QStringList& columns, const Item& item) {
  auto* row = parent == nullptr ? new QTreeWidgetItem(this, columns) : new QTreeWidgetItem(parent, columns);
  row->setData(0, kItemRole, QVariant::fromValue(item));
  // Names are left out, so RowOf finds no row for them.
  if (item.kind != Kind::Name) m_Rows.insert(item.object, row);
  ++m_Added;
  return row;
}

void InstallationTree::Clear() {
  m_Timer.stop();
  // The work and the row index hold pointers to rows, so both are dropped before clear() deletes
  // the rows. The filter text is kept and applies to the next fill.
  m_Work.clear();
  m_Rows.clear();
  clear();
  m_Added = m_Total = 0;
}

void InstallationTree::StopFilling() {
  if (!m_Timer.isActive()) return;
  m_Timer.stop();
  m_Work.clear();
  // Decides whether the rows that hold leaves show, going by the leaves added so far.
  if (!m_Filter.isEmpty()) SetFilter(m_Filter);
  emit Finished();
}

void InstallationTree::Fill(const StudioSession& session) {
  Clear();
  const auto addArchive = [this](const std::filesystem::path& path, Archives::AssetArchive& archive) {
    QTreeWidgetItem* top = AddRow(nullptr, {Text(path.filename().string()), "", "archive"}, {Kind::Archive, &archive});
    for (int32_t b = 0; b < archive.Count(); ++b) {
      Archives::AssetBank& bank = archive[b];
      QTreeWidgetItem* bankRow =
          AddRow(top, {BankName(bank, b), QString::number(b), "bank"}, {Kind::Bank, &bank, &archive, b});
      m_Total += static_cast<size_t>(bank.EntryCount());
      // `next` lives in the function object, so each call goes on where the last stopped; the
      // result is true once the bank is used up.
      m_Work.push_back([this, bankRow, &bank, next = int32_t{0}](size_t budget) mutable {
        for (; next < bank.EntryCount() && budget > 0; ++next, --budget) {
          Archives::AssetEntry& entry = bank.Entries(next);
          ApplyFilter(*AddRow(bankRow,
                              {Text(entry.DevSymbolName()), QString::number(entry.ID()), QString::number(entry.Type())},
                              {Kind::Entry, &entry, &bank, next}));
        }
        return next >= bank.EntryCount();
      });
    }
  };
  for (const auto& opened : session.Install().Archives()) addArchive(opened.path, *opened.archive);
  for (const auto& other : session.OtherArchives()) addArchive(other.path, *other.archive);
  for (const auto& db : session.Install().Databases()) {
    Archives::GameBINArchive& database = *db.database;
    QTreeWidgetItem* top =
        AddRow(nullptr, {Text(db.path.filename().string()), "", "database"}, {Kind::Database, &database});
    m_Total += static_cast<size_t>(database.EntryCount());
    m_Work.push_back([this, top, &database, next = int32_t{0}](size_t budget) mutable {
      for (; next < database.EntryCount() && budget > 0; ++next, --budget) {
        const auto record = database.Entries(next);
        QTreeWidgetItem* row = AddRow(top, {Text(record->Name()), QString::number(next), Text(record->Definition())},
                                      {Kind::Record, record.get(), &database, next});
        ApplyFilter(*row);
      }
      return next >= database.EntryCount();
    });
  }
  if (Archives::NamesBINArchive* names = session.Install().Names()) {
    const auto path = session.Install().PathOf(ContentManagement::InstallationFile::Names);
    QTreeWidgetItem* top =
        AddRow(nullptr, {Text(path.filename().string()), "", "names table"}, {Kind::NamesTable, names});
    m_Total += static_cast<size_t>(names->EntryCount());
    m_Work.push_back([this, top, names, next = int32_t{0}](size_t budget) mutable {
      for (; next < names->EntryCount() && budget > 0; ++next, --budget) {
        const Archives::NamesBINEntry& name = names->Entries(next);
        ApplyFilter(*AddRow(top, {Text(name.Name()), QString::number(name.Offset()), QString::number(name.Enum())},
                            {Kind::Name, &name, names, next}));
      }
      return next >= names->EntryCount();
    });
  }
  std::reverse(m_Work.begin(), m_Work.end());  // taken from the back, in tree order
  // Only holding rows exist so far: one archive with banks of 10 and 5 entries gives 15 + 3 = 18.
  m_Total += m_Added;
  // The timer starts first because FillStep stops it when everything fits in one step; the other
  // way round it would be left running. Finished can thus be emitted before Fill returns.
  m_Timer.start();
  FillStep();
}

void InstallationTree::FillStep() {
  size_t budget = kRowsPerStep;
  while (!m_Work.empty() && budget > 0) {
    const size_t before = m_Added;
    const bool done = m_Work.back()(budget);
    // The work function gets a copy of the budget, so the rows it added are counted here. After a
    // bank of 1500 rows, 500 remain for the next list. An empty list is done at once and costs
    // nothing.
    budget -= std::min(budget, m_Added - before);
    if (done) m_Work.pop_back();
  }
  emit Progress(m_Added, m_Total);
  if (m_Work.empty()) {
    m_Timer.stop();
    if (!m_Filter.isEmpty()) SetFilter(m_Filter);
    emit Finished();
  }
}

bool InstallationTree::Matches(const QTreeWidgetItem& row) const {
  return m_Filter.isEmpty() || row.text(0).contains(m_Filter, Qt::CaseInsensitive);
}

void InstallationTree::ApplyFilter(QTreeWidgetItem& leaf) {
  if (!m_Filter.isEmpty()) leaf.setHidden(!Matches(leaf));
}

void InstallationTree::SetFilter(const QString& text) {
  // " wolf " is searched as "wolf", and blanks alone count as no filter.
  m_Filter = text.trimmed();
  setUpdatesEnabled(false);
  // Leaves are matched by name; a row that holds leaves shows when one of them does.
  const std::function<bool(QTreeWidgetItem&)> visit = [&](QTreeWidgetItem& row) {
    // An empty bank or database has no children either, but is not a leaf, so any filter hides it.
    if (row.childCount() == 0) {
      const Kind kind = ItemOf(row).kind;
      const bool leaf = kind == Kind::Entry || kind == Kind::Record || kind == Kind::Name;
      const bool shown = m_Filter.isEmpty() || (leaf && Matches(row));
      row.setHidden(!shown);
      return shown;
    }
    bool any = false;
    // `visit` stands before `|| any` so that it runs for every child; the other way round,
    // children after the first match would keep their old state.
    for (int i = 0; i < row.childCount(); ++i) any = visit(*row.child(i)) || any;
    const bool shown = m_Filter.isEmpty() || any;
    row.setHidden(!shown);
    // Clearing the filter shows all rows again but leaves these expanded.
    if (!m_Filter.isEmpty() && any) row.setExpanded(true);
    return shown;
  };
  for (int i = 0; i < topLevelItemCount(); ++i) visit(*topLevelItem(i));
  setUpdatesEnabled(true);
}

}  // namespace Myrel::Studio
