/*
 * A dialog for laying out a table before it is created: a schema, a name, a column grid and an
 * index grid. It can preview the SQL the creator builds from those grids. On OK it validates the
 * grids, passes the creator a TTableInfo built by ReadGrids, and runs CreateTable off the UI
 * thread. SetTableCreator fills the data-type list and hides the cells the creator does not
 * support, and SetDictionary reads the schema list in the background. A shared busy_ counter,
 * taken by both background tasks, disables the inputs and holds off closing and destruction until
 * every task has finished.
 */
#include "ui/create_table_dlg.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFontDatabase>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>

#include "db/db_dictionary.h"
#include "db/table_creator.h"
#include "ui/background_task.h"
#include "ui/combo_box_delegate.h"
#include "ui/message_box.h"
#include "ui/sql_highlighter.h"
#include "ui/sql_message_form.h"

namespace ferrox {

namespace {

// Cell order of the two grids. SetReadOnly loops from kNotNull to kAutoIncrement, so the three
// check-box columns must stay last and adjacent.
enum TColumnCell { kFieldName, kDataType, kDefault, kNotNull, kPrimaryKey, kAutoIncrement };
enum TIndexCell { kIndexName, kIndexColumns, kIndexType };

// The only two kinds the fixed index-type drop-down offers. AddIndexRow and ReadGrids turn any
// other text into NON_UNIQUE.
const QStringList kIndexKinds = {"UNIQUE", "NON_UNIQUE"};

QString ToQt(const std::string& text) { return QString::fromStdString(text); }

// ReadGrids writes flags as "-1" or "0", so a TTableInfo loaded back here keeps the same checked
// state.
bool IsTrueText(const std::string& value) {
  return value == "-1" || value == "1" || SameText(value, "true");
}

// Check cells carry no editable flag, so they can only be ticked, not typed into. SetReadOnly
// later adds or removes the checkable flag.
QTableWidgetItem* CheckItem(bool checked) {
  auto* item = new QTableWidgetItem;
  item->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled | Qt::ItemIsSelectable);
  item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
  return item;
}

// A missing item reads as empty text. Trimming makes a name of only spaces count as empty in
// Validate and in ReadGrids.
QString CellText(const QTableWidget& grid, int row, int column) {
  const QTableWidgetItem* item = grid.item(row, column);
  return item ? item->text().trimmed() : QString();
}

bool CellChecked(const QTableWidget& grid, int row, int column) {
  const QTableWidgetItem* item = grid.item(row, column);
  return item && item->checkState() == Qt::Checked;
}

QToolButton* NewGridButton(const char* name, const QString& hint, QStyle::StandardPixmap icon,
                           const QString& caption, QWidget* parent) {
  auto* button = new QToolButton(parent);
  button->setObjectName(name);
  button->setToolTip(hint);
  button->setAccessibleName(hint);
  button->setText(caption);
  button->setIcon(parent->style()->standardIcon(icon));
  button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  return button;
}

}  // namespace

TCreateTableDlg::TCreateTableDlg(QWidget* parent)
    : QDialog(parent),
      messageForm_(std::make_unique<TSqlMessageForm>(this)),
      okButton_(new QPushButton("OK", this)),
      cancelButton_(new QPushButton("Cancel", this)),
      changeView_(new QToolButton(this)),
      design_(new QWidget(this)),
      sqlPanel_(new QWidget(this)),
      sqlText_(new QPlainTextEdit(sqlPanel_)),
      schemaLabel_(new QLabel("Schema", design_)),
      schemaBox_(new QComboBox(design_)),
      tableName_(new QLineEdit(design_)),
      pages_(new QTabWidget(design_)) {
  setObjectName("CreateTableDlg");
  setWindowTitle("Create Table");
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);

  okButton_->setObjectName("OKBtn");
  okButton_->setDefault(true);
  cancelButton_->setObjectName("CancelBtn");
  connect(okButton_, &QPushButton::clicked, this, &TCreateTableDlg::OkClicked);
  connect(cancelButton_, &QPushButton::clicked, this, &TCreateTableDlg::reject);

  auto* viewMenu = new QMenu(changeView_);
  viewMenu->setObjectName("pmChangeView");
  QAction* viewSql = viewMenu->addAction("View SQL");
  viewSql->setObjectName("miViewSql");
  QAction* viewForm = viewMenu->addAction("View Form");
  viewForm->setObjectName("miViewForm");
  connect(viewSql, &QAction::triggered, this, [this] { ShowSqlView(true); });
  connect(viewForm, &QAction::triggered, this, [this] { ShowSqlView(false); });
  changeView_->setObjectName("btnChangeView");
  changeView_->setText("View Form");
  changeView_->setMenu(viewMenu);
  changeView_->setPopupMode(QToolButton::MenuButtonPopup);
  connect(changeView_, &QToolButton::clicked, this,
          [this] { ShowSqlView(!sqlPanel_->isVisible()); });

  design_->setObjectName("pnlDesign");
  schemaBox_->setObjectName("cbbSchema");
  schemaLabel_->setBuddy(schemaBox_);
  schemaBox_->setAccessibleName("Schema");
  tableName_->setObjectName("edtTableName");
  tableName_->setAccessibleName("Table Name");
  auto* tableNameLabel = new QLabel("Table Name", design_);
  tableNameLabel->setBuddy(tableName_);
  pages_->setObjectName("pcTable");

  // The data-type editor starts with an empty, editable list; SetTableCreator fills in the
  // creator's types. Because the list is editable, the user can also type a type that is not in
  // it.
  columns_ = NewGrid("grdColumns", {"Field Name", "Data Type", "Default ", "Not Null",
                                    "Primary Key", "Auto Increment"});
  columns_->setItemDelegateForColumn(kDataType,
                                     new TComboBoxDelegate(QStringList(), true, columns_));
  // The only itemChanged handler. AddColumnRow and SetReadOnly block this grid's signals, so
  // loading rows or changing flags does not reach ColumnItemChanged.
  connect(columns_, &QTableWidget::itemChanged, this, &TCreateTableDlg::ColumnItemChanged);
  indexes_ = NewGrid("grdIndexes", {"Index Name", "Columns", "Index Type"});
  indexes_->setItemDelegateForColumn(kIndexType,
                                     new TComboBoxDelegate(kIndexKinds, false, indexes_));

  auto* columnPage = new QWidget;
  columnPage->setObjectName("tsColumns");
  insertColumn_ = NewGridButton("btnInsertColumn", "Insert Column", QStyle::SP_FileDialogNewFolder,
                                "Insert", columnPage);
  deleteColumn_ =
      NewGridButton("btnDeleteColumn", "Delete Column", QStyle::SP_TrashIcon, "Delete", columnPage);
  connect(insertColumn_, &QToolButton::clicked, this, [this] { InsertRow(*columns_); });
  connect(deleteColumn_, &QToolButton::clicked, this,
          [this] { DeleteRow(*columns_, "Please select the COLUMN you want to delete."); });
  indexPage_ = new QWidget;
  indexPage_->setObjectName("tsIndexes");
  insertIndex_ = NewGridButton("btnInsertIndex", "Insert Column", QStyle::SP_FileDialogNewFolder,
                               "Insert", indexPage_);
  deleteIndex_ =
      NewGridButton("btnDeleteIndex", "Delete Column", QStyle::SP_TrashIcon, "Delete", indexPage_);
  connect(insertIndex_, &QToolButton::clicked, this, [this] { InsertRow(*indexes_); });
  connect(deleteIndex_, &QToolButton::clicked, this,
          [this] { DeleteRow(*indexes_, "Please select the INDEX you want to delete."); });
  // Both tabs get the same layout: an insert/delete toolbar above a grid that takes all the spare
  // height.
  for (auto [page, grid, insert, remove] :
       {std::tuple{columnPage, columns_, insertColumn_, deleteColumn_},
        std::tuple{indexPage_, indexes_, insertIndex_, deleteIndex_}}) {
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(insert);
    buttons->addWidget(remove);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(page);
    layout->addLayout(buttons);
    layout->addWidget(grid, 1);
  }
  pages_->addTab(columnPage, "Columns");
  pages_->addTab(indexPage_, "Indexes");

  auto* names = new QFormLayout;
  names->addRow(schemaLabel_, schemaBox_);
  names->addRow(tableNameLabel, tableName_);
  auto* designLayout = new QVBoxLayout(design_);
  designLayout->setContentsMargins(0, 0, 0, 0);
  designLayout->addLayout(names);
  designLayout->addWidget(pages_, 1);

  sqlPanel_->setObjectName("pnlSql");
  sqlText_->setObjectName("memSql");
  sqlText_->setAccessibleName("SQL");
  sqlText_->setReadOnly(true);
  sqlText_->setLineWrapMode(QPlainTextEdit::NoWrap);
  sqlText_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  new TSqlHighlighter(sqlText_->document());
  auto* sqlLayout = new QVBoxLayout(sqlPanel_);
  sqlLayout->setContentsMargins(0, 0, 0, 0);
  sqlLayout->addWidget(sqlText_);
  // The dialog opens on the form view. The SQL panel is shown only through ShowSqlView(true).
  sqlPanel_->hide();

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(changeView_);
  buttons->addStretch();
  buttons->addWidget(okButton_);
  buttons->addWidget(cancelButton_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(design_, 1);
  layout->addWidget(sqlPanel_, 1);
  layout->addLayout(buttons);
  resize(644, 388);
}

TCreateTableDlg::~TCreateTableDlg() {
  // The schema list read uses the side's connection; it must end before anything else may.
  while (busy_ > 0) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// Each grid starts with no rows and one column per title, and allows at most one selected row.
// DeleteRow and InsertRow act on that current row.
QTableWidget* TCreateTableDlg::NewGrid(const char* name, const QStringList& titles) {
  auto* grid = new QTableWidget(0, static_cast<int>(titles.size()), this);
  grid->setObjectName(name);
  grid->setAccessibleName(titles.first());
  grid->setHorizontalHeaderLabels(titles);
  grid->setSelectionBehavior(QAbstractItemView::SelectRows);
  grid->setSelectionMode(QAbstractItemView::SingleSelection);
  grid->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  grid->horizontalHeader()->setStretchLastSection(true);
  grid->verticalHeader()->setVisible(false);
  return grid;
}

void TCreateTableDlg::SetReadOnly(bool readOnly) {
  readOnly_ = readOnly;
  for (QToolButton* button : {insertColumn_, deleteColumn_, insertIndex_, deleteIndex_}) {
    button->setVisible(!readOnly);
  }
  tableName_->setReadOnly(readOnly);
  schemaBox_->setEnabled(!readOnly);
  for (QTableWidget* grid : {columns_, indexes_}) {
    grid->setEditTriggers(readOnly ? QAbstractItemView::NoEditTriggers
                                   : QAbstractItemView::AllEditTriggers);
    const QSignalBlocker blocker(grid);
    for (int row = 0; row < grid->rowCount(); ++row) {
      // Because the loop condition tests grid == columns_, the index grid runs no passes. For the
      // column grid, only the three check cells change, and every one must exist, which
      // AddColumnRow ensures.
      for (int column = kNotNull; grid == columns_ && column <= kAutoIncrement; ++column) {
        QTableWidgetItem* item = grid->item(row, column);
        item->setFlags(readOnly ? (item->flags() & ~Qt::ItemIsUserCheckable)
                                : (item->flags() | Qt::ItemIsUserCheckable));
      }
    }
  }
}

void TCreateTableDlg::SetTableCreator(TTableCreator* creator) {
  creator_ = creator;
  QStringList types;
  for (const std::string& type : creator->ColumnTypes()) types << ToQt(type);
  // The static_cast relies on the constructor having installed a TComboBoxDelegate on kDataType.
  // The creator must be non-null, since it is dereferenced throughout.
  static_cast<TComboBoxDelegate*>(columns_->itemDelegateForColumn(kDataType))->SetItems(types);
  columns_->setColumnHidden(kAutoIncrement, !creator->SupportsAutoIncrement());
  columns_->setColumnHidden(kDefault, !creator->SupportsDefault());
  columns_->setColumnHidden(kNotNull, !creator->SupportsNotNull());
  pages_->setTabVisible(pages_->indexOf(indexPage_), creator->SupportsIndexes());
}

void TCreateTableDlg::SetDictionary(TDBDictionary* dictionary) {
  dictionary_ = dictionary;
  const bool hasSchemas = dictionary->HasSchemas();
  schemaLabel_->setVisible(hasSchemas);
  schemaBox_->setVisible(hasSchemas);
  if (!hasSchemas) return;
  // The default schema is shown at once, so the box is never empty while the full list is read.
  const QString chosen = ToQt(dictionary->DefaultSchema());
  schemaBox_->clear();
  schemaBox_->addItem(chosen);
  // The list is read off the UI thread; the dialog does nothing else with the connection
  // meanwhile, and a schema chosen in between stays chosen.
  auto schemas = std::make_shared<std::vector<std::string>>();
  SetBusy(true);
  // The first lambda runs off the UI thread and fills the shared vector. The second receives an
  // error text, empty on success. The shared_ptr keeps the vector alive for both.
  RunInBackground(
      this, [dictionary, schemas] { *schemas = dictionary->GetDatabases(); },
      [this, schemas](const std::string& error) {
        SetBusy(false);
        // On error the box keeps only what it held, normally the default schema.
        if (!error.empty()) return;
        const QString current = schemaBox_->currentText();
        schemaBox_->clear();
        for (const std::string& schema : *schemas) schemaBox_->addItem(ToQt(schema));
        // A schema that the server list lacks is added back at the end. For example, a current
        // "app" not among the listed names stays selectable as the last item.
        if (schemaBox_->findText(current) < 0) schemaBox_->addItem(current);
        schemaBox_->setCurrentText(current);
      });
}

void TCreateTableDlg::SetSchema(const std::string& schema) {
  const QString name = ToQt(schema);
  // A fixed combo box only selects text it already holds, so a missing name is added first.
  if (schemaBox_->findText(name) < 0) schemaBox_->addItem(name);
  schemaBox_->setCurrentText(name);
}

void TCreateTableDlg::SetTableName(const std::string& name) {
  // Names are cleaned only when a creator is set, so SetTableCreator must come first for the
  // cleaning to apply.
  tableName_->setText(ToQt(creator_ ? creator_->CleanTableName(name) : name));
}

std::string TCreateTableDlg::GetTableName() const { return tableName_->text().toStdString(); }

QString TCreateTableDlg::UniqueFieldName(const QString& name, const QStringList& used) const {
  // keep leaves room for a suffix such as "_1". A short name grows: "id" becomes "id_1", then
  // "id_1_1" if that is also taken. A name longer than keep is cut there and its tail parsed. With
  // a maximum of 10, keep is 6, and "abcdef_1" has tail "_1", so it becomes "abcdef_2". A tail
  // such as "gh" is not "_<number>", so the result is "abcdef_1". Without a creator the maximum is
  // 64.
  const int keep = (creator_ ? creator_->MaxFieldNameLength() : 64) - 4;
  QString unique = name;
  while (used.contains(unique)) {
    if (unique.size() <= keep) {
      unique += "_1";
      continue;
    }
    const QString rest = unique.mid(keep);
    unique.truncate(keep);
    bool isNumber = false;
    const int number = rest.startsWith('_') ? rest.mid(1).toInt(&isNumber) : 0;
    unique += isNumber && number >= 0 ? "_" + QString::number(number + 1) : "_1";
  }
  return unique;
}

void TCreateTableDlg::LoadTableInfo(const TTableInfo& info) {
  SetSchema(info.Schema);
  tableName_->setText(ToQt(info.TableName));
  columns_->setRowCount(0);
  indexes_->setRowCount(0);
  // With no fields both grids stay empty, and neither indexes nor the read-only and lock settings
  // are applied.
  if (info.FieldNames.empty()) return;
  QStringList used;
  for (const std::string& field : info.FieldNames) {
    const QString cleaned = ToQt(creator_ ? creator_->CleanFieldName(field) : field);
    const QString name = UniqueFieldName(cleaned, used);
    used << name;
    // Types, defaults and flags are looked up by the original field name, not the cleaned and
    // deduplicated one shown in the grid.
    std::string type = info.FieldTypes.Get(field);
    if (type.empty() && creator_) type = creator_->DefaultColumnType();
    AddColumnRow(columns_->rowCount(), name, ToQt(type), ToQt(info.DefaultValues.Get(field)),
                 IsTrueText(info.NotNulls.Get(field)), IsTrueText(info.PrimaryKeys.Get(field)),
                 IsTrueText(info.AutoIncrements.Get(field)));
  }
  for (const auto& [index, columns] : info.Indexes.Items()) {
    AddIndexRow(indexes_->rowCount(), ToQt(index),
                ToQt(creator_ ? creator_->AdjustName(columns) : columns),
                ToQt(info.IndexKinds.Get(index)));
  }
  // Ends with the Columns tab current.
  pages_->setCurrentWidget(indexPage_);
  pages_->setCurrentIndex(0);
  // New check cells are created checkable, so the current read-only state is applied to them
  // again.
  SetReadOnly(readOnly_);
  // Runs after SetReadOnly so its stricter flags are the ones that remain.
  if (creator_ && creator_->HasTableSqlSource()) LockStructure();
}

void TCreateTableDlg::LockStructure() {
  // The table is the source table's own definition: its columns and indexes are shown as
  // they will be, and only the schema and the name are the user's to choose.
  for (QToolButton* button : {insertColumn_, deleteColumn_, insertIndex_, deleteIndex_}) {
    button->setVisible(false);
  }
  for (QTableWidget* grid : {columns_, indexes_}) {
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    const QSignalBlocker blocker(grid);
    for (int row = 0; row < grid->rowCount(); ++row) {
      for (int column = 0; column < grid->columnCount(); ++column) {
        if (QTableWidgetItem* item = grid->item(row, column)) {
          item->setFlags(item->flags() & ~(Qt::ItemIsUserCheckable | Qt::ItemIsEditable));
        }
      }
    }
  }
}

// Fills only the column grid, with empty defaults and all flags off. The index grid is left as it
// was.
void TCreateTableDlg::LoadFieldTypes(const TNameValueList& fieldTypes) {
  columns_->setRowCount(0);
  QStringList used;
  for (const auto& [field, type] : fieldTypes.Items()) {
    const QString name =
        UniqueFieldName(ToQt(creator_ ? creator_->CleanFieldName(field) : field), used);
    used << name;
    AddColumnRow(columns_->rowCount(), name, ToQt(type), "", false, false, false);
  }
  SetReadOnly(readOnly_);
}

void TCreateTableDlg::AddColumnRow(int row, const QString& name, const QString& type,
                                   const QString& value, bool notNull, bool primaryKey,
                                   bool autoIncrement) {
  // Keeps itemChanged quiet while the row's items are placed, so ColumnItemChanged never runs on a
  // half-built row.
  const QSignalBlocker blocker(columns_);
  columns_->insertRow(row);
  columns_->setItem(row, kFieldName, new QTableWidgetItem(name));
  columns_->setItem(row, kDataType, new QTableWidgetItem(type));
  columns_->setItem(row, kDefault, new QTableWidgetItem(value));
  columns_->setItem(row, kNotNull, CheckItem(notNull));
  columns_->setItem(row, kPrimaryKey, CheckItem(primaryKey));
  columns_->setItem(row, kAutoIncrement, CheckItem(autoIncrement));
}

void TCreateTableDlg::AddIndexRow(int row, const QString& name, const QString& columns,
                                  const QString& kind) {
  indexes_->insertRow(row);
  indexes_->setItem(row, kIndexName, new QTableWidgetItem(name));
  indexes_->setItem(row, kIndexColumns, new QTableWidgetItem(columns));
  // The kind is normalised like ReadGrids does, so the cell always holds one of the two drop-down
  // values.
  indexes_->setItem(row, kIndexType,
                    new QTableWidgetItem(kind == "UNIQUE" ? "UNIQUE" : "NON_UNIQUE"));
}

void TCreateTableDlg::InsertRow(QTableWidget& grid) {
  // The new row goes just after the current row, or at the end when nothing is current. With 3
  // rows and row 1 current, it lands at row 2. With no current row it lands at row 3, and in an
  // empty grid at row 0.
  int selected = grid.currentRow();
  if (selected >= grid.rowCount()) selected = grid.rowCount() - 1;
  const int row = grid.rowCount() == 0 ? 0 : (selected < 0 ? grid.rowCount() : selected + 1);
  if (&grid == columns_) {
    AddColumnRow(row, "", "", "", false, false, false);
  } else {
    AddIndexRow(row, "", "", "NON_UNIQUE");
  }
  grid.setCurrentCell(row, 0);
}

void TCreateTableDlg::DeleteRow(QTableWidget& grid, const QString& message) {
  // An empty grid deletes nothing and shows no message. A grid with rows but no current row shows
  // the warning instead.
  if (grid.rowCount() == 0) return;
  const int row = grid.currentRow();
  if (row < 0 || row >= grid.rowCount()) {
    Messages().Warning(this, kProductTitle, message);
    return;
  }
  grid.removeRow(row);
}

void TCreateTableDlg::ColumnItemChanged(QTableWidgetItem* item) {
  // Only Not Null being unchecked matters. Ticking Primary Key or Auto Increment does not turn Not
  // Null on.
  if (item->column() != kNotNull || item->checkState() == Qt::Checked) return;
  // A column that may hold NULL can be neither key nor counter.
  for (int column : {kPrimaryKey, kAutoIncrement}) {
    if (QTableWidgetItem* flag = columns_->item(item->row(), column)) {
      flag->setCheckState(Qt::Unchecked);
    }
  }
}

std::unique_ptr<TTableInfo> TCreateTableDlg::ReadGrids() const {
  auto info = std::make_unique<TTableInfo>();
  // The schema box's text is read even when the box is hidden because the database has no schemas.
  info->Schema = schemaBox_->currentText().toStdString();
  info->TableName = tableName_->text().trimmed().toStdString();
  auto flag = [](bool on) { return std::string(on ? "-1" : "0"); };
  for (int row = 0; row < columns_->rowCount(); ++row) {
    const std::string name = CellText(*columns_, row, kFieldName).toStdString();
    // Every row adds a name to FieldNames, while the per-field values are keyed by name. Rows that
    // share a name therefore meet in the same key; Validate rejects such rows before OK uses this.
    info->FieldNames.push_back(name);
    info->FieldTypes.Set(name, CellText(*columns_, row, kDataType).toStdString());
    info->DefaultValues.Set(name, CellText(*columns_, row, kDefault).toStdString());
    info->NotNulls.Set(name, flag(CellChecked(*columns_, row, kNotNull)));
    info->PrimaryKeys.Set(name, flag(CellChecked(*columns_, row, kPrimaryKey)));
    info->AutoIncrements.Set(name, flag(CellChecked(*columns_, row, kAutoIncrement)));
  }
  for (int row = 0; row < indexes_->rowCount(); ++row) {
    const std::string name = CellText(*indexes_, row, kIndexName).toStdString();
    info->Indexes.Set(name, CellText(*indexes_, row, kIndexColumns).toStdString());
    info->IndexKinds.Set(
        name, CellText(*indexes_, row, kIndexType) == "UNIQUE" ? "UNIQUE" : "NON_UNIQUE");
  }
  return info;
}

void TCreateTableDlg::ShowSqlView(bool sql) {
  changeView_->setText(sql ? "View SQL" : "View Form");
  if (sql && creator_) {
    // The SQL is rebuilt every time the SQL view opens, without Validate, so an unfinished grid
    // still produces a statement. tableInfo_ is kept because the creator is given only its raw
    // pointer.
    tableInfo_ = ReadGrids();
    creator_->SetTableInfo(tableInfo_.get());
    creator_->BuildSql();
    sqlText_->setPlainText(ToQt(creator_->GetFullSql()));
  }
  design_->setVisible(!sql);
  sqlPanel_->setVisible(sql);
}

void TCreateTableDlg::Fail(const QString& message, QWidget* focus) {
  Messages().Warning(this, kProductTitle, message);
  if (focus) focus->setFocus();
}

void TCreateTableDlg::FailAtCell(const QString& message, QTableWidget& grid, int row, int column) {
  // The column grid sits on tab 0, so that tab or the index page is shown before the failing cell
  // is focused.
  pages_->setCurrentWidget(&grid == columns_ ? pages_->widget(0) : indexPage_);
  grid.setCurrentCell(row, column);
  Fail(message, &grid);
}

// Checks run in this order and stop at the first failure. Row numbers in the messages are 1-based.
// creator_ is used without a null test; OkClicked checks it before calling.
bool TCreateTableDlg::Validate() {
  const QString table = tableName_->text().trimmed();
  if (table.isEmpty()) {
    Fail("Please input Table Name", tableName_);
    return false;
  }
  if (QString message = ToQt(creator_->CheckTableName(table.toStdString())); !message.isEmpty()) {
    Fail(message, tableName_);
    return false;
  }
  if (columns_->rowCount() == 0) {
    pages_->setCurrentIndex(0);
    Fail("No Field, Please add", columns_);
    return false;
  }
  const QString rowText = " Row: ";
  for (int row = 0; row < columns_->rowCount(); ++row) {
    const QString number = QString::number(row + 1);
    const QString name = CellText(*columns_, row, kFieldName);
    const QString type = CellText(*columns_, row, kDataType);
    if (name.isEmpty()) {
      FailAtCell("Please input Field Name, Row: " + number, *columns_, row, kFieldName);
      return false;
    }
    if (QString message = ToQt(creator_->CheckFieldName(name.toStdString())); !message.isEmpty()) {
      FailAtCell(message + rowText + number, *columns_, row, kFieldName);
      return false;
    }
    if (type.isEmpty()) {
      FailAtCell("Please select Data Type, Row: " + number, *columns_, row, kDataType);
      return false;
    }
    // The type cell must exactly match an entry of LobTypes. A key on such a type is unticked
    // before the message is shown.
    const auto& lobs = creator_->LobTypes();
    if (CellChecked(*columns_, row, kPrimaryKey) &&
        std::find(lobs.begin(), lobs.end(), type.toStdString()) != lobs.end()) {
      columns_->item(row, kPrimaryKey)->setCheckState(Qt::Unchecked);
      FailAtCell("can not set primary key to data type " + type, *columns_, row, kPrimaryKey);
      return false;
    }
    for (int earlier = 0; earlier < row; ++earlier) {
      // Duplicates are found by comparing trimmed names with QString ==, which is case-sensitive.
      // The message names the first earlier row that clashes.
      if (CellText(*columns_, earlier, kFieldName) == name) {
        FailAtCell("Duplicate column name \"" + name + "\" at row " + QString::number(earlier + 1) +
                       " and row " + number,
                   *columns_, row, kFieldName);
        return false;
      }
    }
  }
  for (int row = 0; row < indexes_->rowCount(); ++row) {
    const QString number = QString::number(row + 1);
    const QString name = CellText(*indexes_, row, kIndexName);
    if (name.isEmpty()) {
      FailAtCell("Please input Index Name, Row: " + number, *indexes_, row, kIndexName);
      return false;
    }
    if (QString message = ToQt(creator_->CheckIndexName(name.toStdString())); !message.isEmpty()) {
      FailAtCell(message + rowText + number, *indexes_, row, kIndexName);
      return false;
    }
    if (CellText(*indexes_, row, kIndexColumns).isEmpty()) {
      FailAtCell("Please input Columns, Row: " + number, *indexes_, row, kIndexColumns);
      return false;
    }
    for (int earlier = 0; earlier < row; ++earlier) {
      if (CellText(*indexes_, earlier, kIndexName) == name) {
        FailAtCell("Duplicate index name \"" + name + "\" at row " + QString::number(earlier + 1) +
                       " and row " + number,
                   *indexes_, row, kIndexName);
        return false;
      }
    }
  }
  return true;
}

void TCreateTableDlg::OkClicked() {
  // Read-only OK closes without creating anything. ShowModalDialog has reset created_, so it
  // returns false.
  if (readOnly_) {
    accept();
    return;
  }
  // While a task runs, OK is ignored, so a second create cannot start over the first.
  if (busy_ > 0 || !creator_ || !Validate()) return;
  tableInfo_ = ReadGrids();
  creator_->SetTableInfo(tableInfo_.get());
  // The worker gets a copy of the pointer rather than reading the member from the other thread.
  TTableCreator* creator = creator_;
  auto created = std::make_shared<bool>(false);
  SetBusy(true);
  RunInBackground(
      this, [creator, created] { *created = creator->CreateTable(); },
      [this, created](const std::string& error) {
        SetBusy(false);
        // Success needs both no error from the task and a true result from CreateTable. The dialog
        // stays open after a failure so the user can correct the grids.
        created_ = error.empty() && *created;
        QString message = created_ ? "Table created." : "Table create failed.";
        if (!error.empty()) message += "\n" + ToQt(error);
        messageForm_->SetMessage(message, !created_);
        messageForm_->SetSql(ToQt(creator_->GetFullSql()));
        messageForm_->exec();
        if (created_) accept();
      });
}

void TCreateTableDlg::SetBusy(bool busy) {
  // A count rather than a flag, so overlapping tasks each release only their own hold. For
  // example, two pending tasks give 2, and the inputs come back only at 0.
  busy_ += busy ? 1 : -1;
  const bool idle = busy_ == 0;
  design_->setEnabled(idle);
  okButton_->setEnabled(idle);
  cancelButton_->setEnabled(idle);
  changeView_->setEnabled(idle);
}

void TCreateTableDlg::reject() {
  // Closing waits while the side's connection is in use.
  if (busy_ > 0) return;
  created_ = false;
  QDialog::reject();
}

bool TCreateTableDlg::ShowModalDialog() {
  // The result is whatever the OK path left in created_ once the modal loop ends.
  created_ = false;
  exec();
  return created_;
}

}  // namespace ferrox
