/*
 * Shows one side's schema objects in a tree that the caller owns. The tree has a root named after
 * the schema and five folders: Tables, Views, Routines, Triggers, Events. A schema combo box and a
 * popup menu go with it, and the menu's actions refresh, create, drop and inspect tables.
 * SetFactory binds a side and starts a read; ReadLists gathers the names on a background thread
 * and ShowLists fills the tree on the UI thread. generation_ grows on each rebinding so a late
 * read is dropped, and busy_ lets one dictionary job run at a time. refillPending_ holds one
 * refresh asked for meanwhile; Filled is emitted when a chain of reads ends.
 */
#include "ui/db_object_view.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QTreeWidget>
#include <memory>

#include "dac/connection.h"
#include "db/db_dictionary.h"
#include "db/new_table_creator.h"
#include "db/sql_executor.h"
#include "db/table_creator.h"
#include "logon/db_object_factory.h"
#include "ui/background_task.h"
#include "ui/create_table_dlg.h"
#include "ui/icons.h"
#include "ui/message_box.h"

namespace ferrox {

namespace {

// Both enums are indexes: TImage into DBObjectImages, TMenuItem into menuItems_. That list follows
// the order of items in CreateMenuItems, so the two must stay in step.
enum TImage { kDatabaseImage, kTablesImage, kViewsImage, kTableImage, kViewImage };
enum TMenuItem { kRefresh, kCreateTable, kDropTable, kViewStruct, kViewData };

QStringList ToQt(const std::vector<std::string>& names) {
  QStringList list;
  for (const auto& name : names) list << QString::fromStdString(name);
  return list;
}

// Names in the tree's order: alphabetical, letter case aside, as a reader looks for them.
QStringList Sorted(QStringList names) {
  names.sort(Qt::CaseInsensitive);
  return names;
}

}  // namespace

TDBObjectView::TDBObjectView(QTreeWidget& tree, QLabel& schemaLabel, QComboBox& schemaBox,
                             QMenu& popupMenu, std::function<void()> doubleClick, QObject* parent)
    : QObject(parent),
      tree_(tree),
      schemaLabel_(schemaLabel),
      schemaBox_(schemaBox),
      popupMenu_(popupMenu),
      doubleClick_(std::move(doubleClick)) {
  tree_.setHeaderHidden(true);
  tree_.setContextMenuPolicy(Qt::CustomContextMenu);
  CreateMenuItems();
  connect(&tree_, &QTreeWidget::customContextMenuRequested, this, [this](const QPoint& point) {
    // A right click first makes the item under the pointer current, so the menu's actions work on
    // it; a click on empty space keeps the selection.
    if (QTreeWidgetItem* item = tree_.itemAt(point)) tree_.setCurrentItem(item);
    popupMenu_.popup(tree_.viewport()->mapToGlobal(point));
  });
  connect(&tree_, &QTreeWidget::itemSelectionChanged, this, &TDBObjectView::SelectionChanged);
  connect(&tree_, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item, int) {
    // Only children of the Tables and Views folders react to a double click.
    if (IsTableOrView(item) && doubleClick_) doubleClick_();
  });
  connect(&schemaBox_, &QComboBox::currentIndexChanged, this, &TDBObjectView::SchemaChosen);
  // Runs after CreateMenuItems so the items exist to be disabled; the view is empty and its menu
  // off until SetFactory.
  ClearView();
}

void TDBObjectView::CreateMenuItems() {
  QList<QAction*> existing = popupMenu_.actions();
  // The view's own items go in front of the menu's first existing action, with a separator after
  // them; a menu that was empty gets them appended and no separator.
  QAction* before = existing.isEmpty() ? nullptr : existing.first();
  struct Item {
    const char* caption;
    const char* hint;
    std::function<void()> run;
  };
  const Item items[] = {
      {"Refresh", "Refresh Object Tree", [this] { Refresh(); }},
      {"Create Table", "Create New Table", [this] { CreateTable(); }},
      {"Drop Table", "Drop Table", [this] { DropTable(); }},
      {"View Table Struct", "View Table Struct", [this] { ViewTableStruct(); }},
      {"View Table Data", "View Table Data",
       [this] {
         // View Table Data reuses the double-click handler.
         if (doubleClick_) doubleClick_();
       }},
  };
  for (const Item& item : items) {
    auto* action = new QAction(item.caption, &popupMenu_);
    action->setStatusTip(item.hint);
    action->setToolTip(item.hint);
    connect(action, &QAction::triggered, this, item.run);
    popupMenu_.insertAction(before, action);
    menuItems_.push_back(action);
  }
  if (before) popupMenu_.insertSeparator(before);
}

void TDBObjectView::SetFactory(TDBObjectFactory* factory) {
  // Bumping the generation drops the result of a read begun under the previous factory; the
  // factory passed must not be null.
  ++generation_;
  factory_ = factory;
  // A new logon starts on its own database, not on a schema chosen under an earlier one.
  factory_->GetDictionary().SelectedSchema.clear();
  // Everything is enabled here, then SelectionChanged turns Drop and View Struct off again unless
  // a table is selected.
  for (QAction* item : menuItems_) item->setEnabled(true);
  SelectionChanged();
  // The root shows the logon's database until the read puts in the current schema.
  ResetTree(QString::fromStdString(factory_->GetConnection().Params().Database));
  // The first read also fetches the schema list and starts on the default schema, so the empty
  // name passed here is not used.
  ReadLists(true, "");
}

void TDBObjectView::ClearView() {
  // The bump and the cleared refillPending_ keep a read still running from refreshing a view that
  // has no factory.
  ++generation_;
  factory_ = nullptr;
  refillPending_ = false;
  // The flag makes SchemaChosen ignore the index change that clear() signals.
  fillingSchemas_ = true;
  schemaBox_.clear();
  schemaBox_.setEnabled(false);
  fillingSchemas_ = false;
  tree_.clear();
  for (QAction* item : menuItems_) item->setEnabled(false);
}

void TDBObjectView::Refresh() {
  if (!factory_) return;
  // Rereads the schema shown in the box, without fetching the schema list again.
  ReadLists(false, GetSchema());
}

void TDBObjectView::ResetTree(const QString& rootCaption) {
  const QList<QIcon>& images = DBObjectImages();
  tree_.clear();
  auto* root = new QTreeWidgetItem(&tree_, QStringList{rootCaption});
  root->setIcon(0, images[kDatabaseImage]);
  // The folder order is fixed: FolderItem, IsTableOrView and ShowLists find the folders by index 0
  // to 4.
  for (auto [caption, image] : {std::pair{"Tables", kTablesImage},
                                {"Views", kViewsImage},
                                {"Routines", kViewsImage},
                                {"Triggers", kViewsImage},
                                {"Events", kViewsImage}}) {
    auto* folder = new QTreeWidgetItem(root, QStringList{caption});
    folder->setIcon(0, images[image]);
    // Shows the expand arrow even on an empty folder.
    folder->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
  }
  root->setExpanded(true);
}

void TDBObjectView::ReadLists(bool withSchemas, const QString& schema) {
  // While a job runs, the request is only marked. FinishRead later serves it as a Refresh of the
  // box's schema, so the queued call's own arguments are not kept.
  if (busy_) {
    refillPending_ = true;
    return;
  }
  busy_ = true;
  QApplication::setOverrideCursor(Qt::BusyCursor);
  auto lists = std::make_shared<Lists>();
  // Copied so the background work reads no member, and the completion can compare the generation
  // it started under.
  TDBObjectFactory* factory = factory_;
  int generation = generation_;
  std::string schemaName = schema.toStdString();
  RunInBackground(
      this,
      [factory, lists, withSchemas, schemaName] {
        TDBDictionary& dictionary = factory->GetDictionary();
        std::string current = schemaName;
        // With the schema list, the read starts on the dictionary's default schema instead of the
        // name passed in; the list stays empty when the database has no schemas.
        if (withSchemas) {
          if (dictionary.HasSchemas()) lists->Schemas = ToQt(dictionary.GetDatabases());
          current = dictionary.DefaultSchema();
        }
        lists->CurrentSchema = QString::fromStdString(current);
        lists->Tables = Sorted(ToQt(dictionary.GetTableNames(current)));
        lists->Views = Sorted(ToQt(dictionary.GetViewNames(current)));
        ReadObjectLists(*factory, current, *lists);
      },
      [this, lists, withSchemas, generation](const std::string& error) {
        // The cursor and busy_ are restored on every path, including a stale result, since each
        // read set them once.
        QApplication::restoreOverrideCursor();
        busy_ = false;
        // A result from before a rebinding is not shown, but FinishRead still runs so a queued
        // refresh or Filled is not lost.
        if (generation != generation_) {
          FinishRead();
          return;
        }
        if (!error.empty()) {
          Messages().Error(tree_.window(), kProductTitle, QString::fromStdString(error));
        } else {
          ShowLists(*lists, withSchemas);
        }
        FinishRead();
      });
}

void TDBObjectView::FinishRead() {
  // A queued refresh comes before Filled, so Filled marks only the end of the last read in a
  // chain.
  if (refillPending_ && factory_) {
    refillPending_ = false;
    Refresh();
    return;
  }
  emit Filled();
}

void TDBObjectView::ShowLists(const Lists& lists, bool withSchemas) {
  if (withSchemas) {
    // Guarded so filling the box and setting its index do not start another read through
    // SchemaChosen.
    fillingSchemas_ = true;
    schemaBox_.clear();
    bool hasSchemas = factory_->GetDictionary().HasSchemas();
    schemaLabel_.setVisible(hasSchemas);
    schemaBox_.setVisible(hasSchemas);
    if (hasSchemas) {
      schemaBox_.addItems(lists.Schemas);
      // When the current schema is not in the list, findText gives -1, the box shows nothing and
      // SelectedSchema becomes empty.
      schemaBox_.setCurrentIndex(schemaBox_.findText(lists.CurrentSchema));
      schemaBox_.setEnabled(true);
      factory_->GetDictionary().SelectedSchema = schemaBox_.currentText().toStdString();
    }
    fillingSchemas_ = false;
  }
  const QList<QIcon>& images = DBObjectImages();
  QTreeWidgetItem* root = tree_.topLevelItem(0);
  if (!root) return;
  root->setText(0, lists.CurrentSchema);
  for (auto [folderIndex, names, image] :
       {std::tuple{0, &lists.Tables, kTableImage}, std::tuple{1, &lists.Views, kViewImage},
        std::tuple{2, &lists.Routines, kViewImage}, std::tuple{3, &lists.Triggers, kViewImage},
        std::tuple{4, &lists.Events, kViewImage}}) {
    QTreeWidgetItem* folder = FolderItem(folderIndex);
    // takeChildren detaches the old names and qDeleteAll frees them before the new ones are added.
    qDeleteAll(folder->takeChildren());
    for (const QString& name : *names) {
      auto* item = new QTreeWidgetItem(folder, QStringList{name});
      item->setIcon(0, images[image]);
    }
  }
  root->setExpanded(true);
  tree_.scrollToTop();
  // The selected item may have been deleted with the old names, so the menu state is computed
  // again.
  SelectionChanged();
}

void TDBObjectView::SchemaChosen(int index) {
  // Ignores changes made while filling, calls with no side, and the -1 of a cleared box.
  if (fillingSchemas_ || !factory_ || index < 0) return;
  QString schema = schemaBox_.itemText(index);
  // The root caption changes at once, before the read for the new schema finishes.
  if (QTreeWidgetItem* root = tree_.topLevelItem(0)) root->setText(0, schema);
  factory_->GetDictionary().SelectedSchema = schema.toStdString();
  ReadLists(false, schema);
}

QTreeWidgetItem* TDBObjectView::FolderItem(int index) const {
  QTreeWidgetItem* root = tree_.topLevelItem(0);
  // Null when there is no root; QTreeWidgetItem::child also gives null for an index out of range.
  return root ? root->child(index) : nullptr;
}

QString TDBObjectView::GetSelectedTable() const {
  QTreeWidgetItem* item = tree_.currentItem();
  // Only a selected child of the Tables folder counts. The last test rejects an item without a
  // parent when FolderItem(0) is also null, a case the equality alone would let through.
  if (!item || !item->isSelected() || item->parent() != FolderItem(0) || !item->parent()) return "";
  return item->text(0);
}

QString TDBObjectView::GetSelectedObject() const {
  QTreeWidgetItem* item = tree_.currentItem();
  if (!item || !item->isSelected() || !IsTableOrView(item)) return "";
  return item->text(0);
}

bool TDBObjectView::IsTableOrView(const QTreeWidgetItem* item) const {
  return item && item->parent() &&
         (item->parent() == FolderItem(0) || item->parent() == FolderItem(1));
}

void TDBObjectView::ReadObjectLists(TDBObjectFactory& factory, const std::string& schema,
                                    Lists& lists) {
  TDBDictionary& dictionary = factory.GetDictionary();
  // Each kind is read on its own, so a kind the server refuses leaves only that folder empty. A
  // routine shows its kind lower-cased: Name "calc" with Kind "FUNCTION" gives "calc (function)".
  // Triggers and events show their table, e.g. "trg_ins (orders)", and an empty detail leaves the
  // bare name.
  const auto read = [](const std::function<std::vector<TSchemaObject>()>& objects, bool withKind) {
    QStringList names;
    try {
      for (const TSchemaObject& object : objects()) {
        const std::string detail = withKind ? LowerCase(object.Kind) : object.Table;
        names << QString::fromStdString(object.Name + (detail.empty() ? "" : " (" + detail + ")"));
      }
    } catch (const std::exception&) {
      // A server that does not show them to this user: the folder stays empty.
    }
    return Sorted(names);
  };
  lists.Routines = read([&] { return dictionary.GetRoutines(schema); }, true);
  lists.Triggers = read([&] { return dictionary.GetTriggers(schema); }, false);
  lists.Events = read([&] { return dictionary.GetEvents(schema); }, false);
}

// The box's text, which is empty when it has no items, as with a database that has no schemas.
QString TDBObjectView::GetSchema() const { return schemaBox_.currentText(); }

void TDBObjectView::SelectionChanged() {
  // Drop and View Struct need both a side and a selected table.
  bool table = factory_ && !GetSelectedTable().isEmpty();
  menuItems_[kDropTable]->setEnabled(table);
  menuItems_[kViewStruct]->setEnabled(table);
}

void TDBObjectView::DropTable() {
  QString table = GetSelectedTable();
  if (table.isEmpty()) {
    Messages().Warning(tree_.window(), kProductTitle, "Please select a table.");
    return;
  }
  if (!Messages().Confirm(tree_.window(), kProductTitle, "Drop table " + table + "?")) return;
  if (busy_) return;
  busy_ = true;
  TDBObjectFactory* factory = factory_;
  // The statement is built on the UI thread from the box's schema; only its execution runs in the
  // background.
  std::string sql =
      factory->GetDictionary().GetDropTableSql(GetSchema().toStdString(), table.toStdString());
  RunInBackground(
      this, [factory, sql] { factory->GetSqlExecutor().Execute(sql); },
      [this](const std::string& error) {
        // busy_ is cleared first; otherwise the Refresh below would only be queued.
        busy_ = false;
        if (!error.empty()) {
          Messages().Error(tree_.window(), kProductTitle, QString::fromStdString(error));
          // Filled is emitted on failure too, so a listener waiting for the drop to end is not
          // left waiting; on success the Refresh emits it.
          emit Filled();
          return;
        }
        Refresh();
      });
}

}  // namespace ferrox

namespace ferrox {

void TDBObjectView::CreateTable() {
  // The dialog works on the side's connection: never while the tree is being read.
  if (!factory_ || busy_) return;
  auto dialog = std::make_unique<TCreateTableDlg>(tree_.window());
  // The creator takes the dialog and runs it on the side's parts.
  TNewTableCreator creator(factory_->Parts(), std::move(dialog));
  try {
    creator.Execute();
  } catch (const std::exception& error) {
    Messages().Error(tree_.window(), kProductTitle, QString::fromUtf8(error.what()));
  }
  // Refreshes even after a failure or a cancelled dialog.
  Refresh();
}

void TDBObjectView::ViewTableStruct() {
  const QString table = GetSelectedTable();
  if (table.isEmpty()) {
    Messages().Warning(tree_.window(), kProductTitle, "Please select a table.");
    return;
  }
  if (!factory_ || busy_) return;
  busy_ = true;
  TDBObjectFactory* factory = factory_;
  // The table info lives in a shared holder, so the background work fills it and the completion
  // reads it; whichever of them releases it last frees it.
  auto info = std::make_shared<std::unique_ptr<TTableInfo>>();
  RunInBackground(
      this,
      [factory, info, schema = GetSchema().toStdString(), name = table.toStdString()] {
        *info = factory->GetDictionary().GetTableInfo(schema, name);
      },
      [this, factory, info](const std::string& error) {
        busy_ = false;
        if (!error.empty()) {
          Messages().Error(tree_.window(), kProductTitle, QString::fromStdString(error));
          // A failure shows the message and no dialog; unlike a failed drop, no Filled follows.
          return;
        }
        // creator is declared before dialog, so it outlives the dialog, which holds its raw
        // pointer during the modal run.
        std::unique_ptr<TTableCreator> creator = NewTableCreator(factory->GetDBType());
        TCreateTableDlg dialog(tree_.window());
        dialog.SetReadOnly(true);
        dialog.SetTableCreator(creator.get());
        dialog.SetDictionary(&factory->GetDictionary());
        dialog.LoadTableInfo(**info);
        dialog.ShowModalDialog();
      });
}

}  // namespace ferrox
