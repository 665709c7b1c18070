#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <string>
#include <vector>

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QTreeWidget;
class QTreeWidgetItem;

namespace ferrox {

class TDBObjectFactory;

/// One side's object tree: the schema drop-down, the database node with "Tables", "Views",
/// "Routines", "Triggers" and "Events" below it, and the tree's commands. Lists are read off the UI
/// thread; the tree is filled when they arrive.
class TDBObjectView : public QObject {
  Q_OBJECT

 public:
  TDBObjectView(QTreeWidget& tree, QLabel& schemaLabel, QComboBox& schemaBox, QMenu& popupMenu,
                std::function<void()> doubleClick, QObject* parent = nullptr);

  /// Takes the side (connected) and fills the schema list and the tree.
  void SetFactory(TDBObjectFactory* factory);
  /// Empties the drop-down and the tree and disables the commands.
  void ClearView();
  /// Reads the current schema's tables and views again.
  void Refresh();

  /// The selected table under "Tables", else empty.
  QString GetSelectedTable() const;
  /// The selected table or view, else empty (routines, triggers and events are no data).
  QString GetSelectedObject() const;
  QString GetSchema() const;
  /// True while lists are being read.
  bool IsBusy() const { return busy_; }
  TDBObjectFactory* Factory() const { return factory_; }

  /// The commands the view puts at the top of the tree's menu, in order: "Refresh", "Create
  /// Table", "Drop Table", "View Table Struct", "View Table Data".
  const std::vector<QAction*>& MenuItems() const { return menuItems_; }

 signals:
  /// The tree shows what was last read (or a read failed).
  void Filled();

 private:
  struct Lists {
    QStringList Schemas;
    QString CurrentSchema;
    QStringList Tables;
    QStringList Views;
    /// "name (procedure)", "name (function)"; "name (table)" for triggers.
    QStringList Routines;
    QStringList Triggers;
    QStringList Events;
  };

  /// Reads the routines, triggers and events of the schema into the lists; a server that
  /// withholds them leaves those folders empty.
  static void ReadObjectLists(TDBObjectFactory& factory, const std::string& schema, Lists& lists);
  /// Whether the item is a table or a view (not a routine, trigger or event).
  bool IsTableOrView(const QTreeWidgetItem* item) const;

  void CreateMenuItems();
  void ResetTree(const QString& rootCaption);
  void ReadLists(bool withSchemas, const QString& schema);
  void ShowLists(const Lists& lists, bool withSchemas);
  void SchemaChosen(int index);
  void SelectionChanged();
  void DropTable();
  /// Designs a new table in the create-table dialog, then reads the tree again.
  void CreateTable();
  /// Shows the selected table's structure, read-only.
  void ViewTableStruct();
  QTreeWidgetItem* FolderItem(int index) const;
  void FinishRead();

  QTreeWidget& tree_;
  QLabel& schemaLabel_;
  QComboBox& schemaBox_;
  QMenu& popupMenu_;
  std::function<void()> doubleClick_;
  TDBObjectFactory* factory_ = nullptr;
  std::vector<QAction*> menuItems_;
  bool busy_ = false;
  bool fillingSchemas_ = false;
  /// A refill asked for while a read ran: done when it ends.
  bool refillPending_ = false;
  /// Counts SetFactory/ClearView, so lists of an earlier logon are dropped when they arrive.
  int generation_ = 0;
};

}  // namespace ferrox
