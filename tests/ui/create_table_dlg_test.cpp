/*
 * Tests, against a test database server, the create-table dialog, the object tree's commands that
 * open it, and the database information dialog. Design fills the dialog's grids the way a user
 * would, and PressOk clicks OK and closes the SQL message window that follows. Columns and Indexes
 * then read back from INFORMATION_SCHEMA what the server actually made. CreateTableTest logs the
 * target side, Side(false), on to a fresh schema before each test and logs both sides off after
 * it; TreeCommandTest adds a table and an object view on top of that. Modal windows block the
 * click that opens them, so each answer must be queued with WhenModalOfType before the click.
 */
#include "ui/create_table_dlg.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <functional>
#include <map>
#include <memory>

#include "app/app.h"
#include "logon/db_object_factory.h"
#include "dac/query.h"
#include "dac/test_database.h"
#include "dac/tls_settings.h"
#include "db/db_dictionary.h"
#include "db/sql_executor.h"
#include "db/table_creator.h"
#include "logon/db_logon.h"
#include "logon/mysql_db_logon_option.h"
#include "support/test_env.h"
#include "ui/db_info_dlg.h"
#include "ui/db_object_view.h"
#include "ui/sql_message_form.h"
#include "ui/support/gui_test_support.h"

namespace ferrox {
namespace {

using testing::QuoteIdentifier;
using testing::RecordingMessages;
using testing::TestDatabase;
using testing::WaitFor;

using Rows = std::vector<std::vector<std::string>>;

using testing::LogOn;
using testing::Side;

// Runs sql over the text protocol and collects every value of every row as text, in the order the
// server returns them; a query with no rows gives an empty list.
Rows ReadRows(TConnection& connection, const std::string& sql) {
  TQuery query(connection);
  query.Open(sql, TQueryProtocol::Text);
  Rows rows;
  while (query.Next()) {
    auto& row = rows.emplace_back();
    for (int i = 0; i < query.FieldCount(); ++i) row.emplace_back(query.Value(i));
  }
  return rows;
}

/// Answers the next modal window of type T (another modal may be open below it).
template <class T>
void WhenModalOfType(const std::function<void(T&)>& action) {
  // The timer is parented to qApp so it outlives the caller. It polls every 20 ms, which lets it
  // fire inside the nested event loop of a modal window that is blocking the caller's click.
  auto* timer = new QTimer(qApp);
  timer->setInterval(20);
  QObject::connect(timer, &QTimer::timeout, timer, [timer, action] {
    // qobject_cast yields null both when no modal is open and when the top modal is of another
    // type, so the timer keeps polling until a T is on top.
    if (auto* modal = qobject_cast<T*>(QApplication::activeModalWidget())) {
      // Stopping before the action keeps a modal opened by the action from being answered twice;
      // deleteLater is used because the timer is still inside its own slot.
      timer->stop();
      timer->deleteLater();
      action(*modal);
    }
  });
  // If no matching window ever appears, the timer is removed after 30 s so it cannot answer a
  // window in a later test; the timer is the context, so this shot is dropped if the timer is
  // already gone.
  QTimer::singleShot(30000, timer, [timer] { timer->deleteLater(); });
  timer->start();
}

/// What the SQL message window said when it was closed.
struct Report {
  QString Message;
  QString Sql;
  QColor Colour;
  bool Seen = false;
};

void CloseMessageFormRecording(Report& report) {
  // report is captured by reference, so the caller must keep it alive until Seen turns true;
  // PressOk waits for exactly that before returning.
  WhenModalOfType<TSqlMessageForm>([&report](TSqlMessageForm& form) {
    auto* message = form.findChild<QLabel*>("txtMessage");
    report.Message = message->text();
    // The text colour is what tells success from failure: the tests expect black for "Table
    // created." and red for a failure.
    report.Colour = message->palette().color(QPalette::WindowText);
    report.Sql = form.findChild<QPlainTextEdit*>("edtSql")->toPlainText();
    report.Seen = true;
    // Clicking Close ends the message form's modal loop, which lets the dialog's OK handling go
    // on.
    form.findChild<QPushButton*>("btnClose")->click();
  });
}

// Fields go in the order that brace initialisation uses, so {"id", "int", "", true, true, true} is
// a not-null, auto-increment primary key with no default. The defaults give a nullable column with
// no key.
struct Column {
  QString Name;
  QString Type;
  QString Default = "";
  bool NotNull = false;
  bool PrimaryKey = false;
  bool AutoIncrement = false;
};

// Columns is a comma-separated list typed as in the grid, such as "name,created"; Kind is the cell
// text, "UNIQUE" or "NON_UNIQUE".
struct Index {
  QString Name;
  QString Columns;
  QString Kind;
};

QTableWidget& Grid(QWidget& dialog, const char* name) {
  return *dialog.findChild<QTableWidget*>(name);
}

// Types the table the way a user does: a row inserted per column and index, cells filled.
void Design(QWidget& dialog, const QString& table, const std::vector<Column>& columns,
            const std::vector<Index>& indexes = {}) {
  // Each insert click makes the new row current, so rows are filled wherever the dialog puts them.
  // The grid's cells are name, type, default, Not Null, primary key and auto increment.
  dialog.findChild<QLineEdit*>("edtTableName")->setText(table);
  QTableWidget& grid = Grid(dialog, "grdColumns");
  for (const Column& column : columns) {
    dialog.findChild<QToolButton*>("btnInsertColumn")->click();
    const int row = grid.currentRow();
    grid.item(row, 0)->setText(column.Name);
    grid.item(row, 1)->setText(column.Type);
    grid.item(row, 2)->setText(column.Default);
    // Not Null is set before the two key boxes because unchecking Not Null clears both, as
    // GridRulesAndTheSqlView shows.
    grid.item(row, 3)->setCheckState(column.NotNull ? Qt::Checked : Qt::Unchecked);
    grid.item(row, 4)->setCheckState(column.PrimaryKey ? Qt::Checked : Qt::Unchecked);
    grid.item(row, 5)->setCheckState(column.AutoIncrement ? Qt::Checked : Qt::Unchecked);
  }
  QTableWidget& indexGrid = Grid(dialog, "grdIndexes");
  for (const Index& index : indexes) {
    dialog.findChild<QToolButton*>("btnInsertIndex")->click();
    const int row = indexGrid.currentRow();
    indexGrid.item(row, 0)->setText(index.Name);
    indexGrid.item(row, 1)->setText(index.Columns);
    indexGrid.item(row, 2)->setText(index.Kind);
  }
}

class CreateTableTest : public ::testing::Test {
 protected:
  // Only the target side is logged on here; tests that need the source side log it on themselves.
  void SetUp() override { LogOn(Side(false), db_.Schema()); }
  // Both sides are logged off so that no test finds a logon left over from another;
  // LeavesOutASideThatIsNotConnected depends on this.
  void TearDown() override {
    Side(true).GetLogon().Disconnect();
    Side(false).GetLogon().Disconnect();
  }

  // A dialog for the target side, as the new-table command prepares it.
  std::unique_ptr<TCreateTableDlg> NewDialog() {
    // The dialog keeps only a raw pointer to the creator, so the fixture owns it. Each call
    // replaces creator_, so only the newest dialog may still be used, which is why the validation
    // loop builds its dialogs one at a time.
    creator_ = NewTableCreator("Mysql");
    creator_->SetExecutor(&Side(false).GetSqlExecutor());
    auto dialog = std::make_unique<TCreateTableDlg>();
    dialog->SetTableCreator(creator_.get());
    dialog->SetDictionary(&Side(false).GetDictionary());
    // Waits for the dialog's own loading to end, so that fields such as the schema box are filled
    // before a test reads them.
    EXPECT_TRUE(WaitFor([&] { return !dialog->IsBusy(); }));
    return dialog;
  }

  // OK, then the SQL message window, which the test closes.
  Report PressOk(TCreateTableDlg& dialog) {
    Report report;
    // The watcher must be queued before the click, because OK shows the message window modally.
    // The wait needs both Seen and not-busy, since creation may still be ending when the window
    // closes.
    CloseMessageFormRecording(report);
    dialog.findChild<QPushButton*>("OKBtn")->click();
    EXPECT_TRUE(WaitFor([&] { return report.Seen && !dialog.IsBusy(); }));
    return report;
  }

  // One row per column in table order: name, full type, nullable, key, extra, and default, where
  // "-" marks a default the server reports as NULL. The table name is escaped, so names containing
  // quotes still match.
  Rows Columns(const std::string& table) {
    return ReadRows(db_.Connection(),
                    "SELECT COLUMN_NAME, COLUMN_TYPE, IS_NULLABLE, COLUMN_KEY, EXTRA, "
                    "IFNULL(COLUMN_DEFAULT, '-') FROM INFORMATION_SCHEMA.COLUMNS WHERE "
                    "TABLE_SCHEMA=DATABASE() AND TABLE_NAME='" +
                        db_.Connection().EscapeString(table) + "' ORDER BY ORDINAL_POSITION");
  }

  // One row per index: its name, 1 for non-unique or 0 for unique, and its columns joined in key
  // order.
  Rows Indexes(const std::string& table) {
    return ReadRows(
        db_.Connection(),
        "SELECT INDEX_NAME, NON_UNIQUE, GROUP_CONCAT(COLUMN_NAME ORDER BY SEQ_IN_INDEX) "
        "FROM INFORMATION_SCHEMA.STATISTICS WHERE TABLE_SCHEMA=DATABASE() AND "
        "TABLE_NAME='" +
            db_.Connection().EscapeString(table) +
            "' GROUP BY INDEX_NAME, NON_UNIQUE ORDER BY INDEX_NAME");
  }

  testing::ScopedHome home_;
  TestDatabase db_{"ui_tbl"};
  std::unique_ptr<TTableCreator> creator_;
};

TEST_F(CreateTableTest, OkCreatesTheDesignedTableWithItsIndexes) {
  auto dialog = NewDialog();
  EXPECT_EQ(dialog->findChild<QComboBox*>("cbbSchema")->currentText(),
            QString::fromStdString(db_.Schema()));
  Design(*dialog, "orders",
         {{"id", "int", "", true, true, true},
          {"code", "varchar(20)"},
          {"name", "varchar(50)", "abc"},
          {"created", "datetime"}},
         {{"ux_code", "code", "UNIQUE"}, {"ix_name_created", "name,created", "NON_UNIQUE"}});
  dialog->show();

  const Report report = PressOk(*dialog);

  EXPECT_EQ(report.Message, "Table created.");
  EXPECT_EQ(report.Colour, QColor(Qt::black));
  EXPECT_TRUE(
      report.Sql.startsWith("create table `" + QString::fromStdString(db_.Schema()) + "`.`orders`"))
      << report.Sql.toStdString();
  EXPECT_TRUE(dialog->Created());
  EXPECT_FALSE(dialog->isVisible());
  // The key column follows the server's rules: code has a unique index of its own (UNI); name
  // leads a non-unique index (MUL); created is only the second column of that index, so its key is
  // empty.
  EXPECT_EQ(Columns("orders"), (Rows{{"id", "int(11)", "NO", "PRI", "auto_increment", "-"},
                                     {"code", "varchar(20)", "YES", "UNI", "", "NULL"},
                                     {"name", "varchar(50)", "YES", "MUL", "", "'abc'"},
                                     {"created", "datetime", "YES", "", "", "NULL"}}));
  // The rows are sorted by index name under the server's case-insensitive collation, which puts
  // PRIMARY between ix_name_created and ux_code.
  EXPECT_EQ(Indexes("orders"), (Rows{{"ix_name_created", "1", "name,created"},
                                     {"PRIMARY", "0", "id"},
                                     {"ux_code", "0", "code"}}));
}

// Names are quoted: backquotes and double quotes in table, column and index names make exactly
// those names and nothing else.
TEST_F(CreateTableTest, NamesWithBackquotesAndQuotesCreateExactlyThoseNames) {
  auto dialog = NewDialog();
  Design(*dialog, "we`ird\"`x", {{"k`\"ey", "int", "", true, true}, {"va`l\"`", "varchar(20)"}},
         {{"i`x\"", "va`l\"`", "NON_UNIQUE"}});
  dialog->show();
  const Report report = PressOk(*dialog);
  EXPECT_EQ(report.Message, "Table created.");
  // Finding exactly one table, with exactly this name, shows that no backquote or double quote
  // broke out of its quoting and made a different statement.
  EXPECT_EQ(ReadRows(db_.Connection(),
                     "SELECT TABLE_NAME FROM INFORMATION_SCHEMA.TABLES WHERE "
                     "TABLE_SCHEMA=DATABASE()"),
            (Rows{{"we`ird\"`x"}}));
  const Rows columns = Columns("we`ird\"`x");
  ASSERT_EQ(columns.size(), 2u);
  EXPECT_EQ(columns[0][0], "k`\"ey");
  EXPECT_EQ(columns[1][0], "va`l\"`");
  EXPECT_EQ(Indexes("we`ird\"`x"), (Rows{{"i`x\"", "1", "va`l\"`"}, {"PRIMARY", "0", "k`\"ey"}}));
}

// Two columns whose names differ only in case pass the dialog's check; the server refuses them,
// and the dialog stays open with what the user typed.
TEST_F(CreateTableTest, FailedCreateReportsTheFailureWithTheStatementAndStaysOpen) {
  auto dialog = NewDialog();
  // Id and id pass the dialog's own duplicate check, which compares names as typed, while the
  // server treats column names without regard to case and rejects the second one.
  Design(*dialog, "clash", {{"Id", "int"}, {"id", "int"}});
  dialog->show();
  const Report report = PressOk(*dialog);
  EXPECT_TRUE(report.Message.startsWith("Table create failed.")) << report.Message.toStdString();
  EXPECT_TRUE(report.Message.contains("Duplicate column")) << report.Message.toStdString();
  EXPECT_EQ(report.Colour, QColor(Qt::red));
  EXPECT_TRUE(report.Sql.contains("create table")) << report.Sql.toStdString();
  EXPECT_FALSE(dialog->Created());
  EXPECT_TRUE(dialog->isVisible());
  // Both designed rows are still there, so the user can correct the design and press OK again.
  EXPECT_EQ(Grid(*dialog, "grdColumns").rowCount(), 2);
  EXPECT_TRUE(Columns("clash").empty());
  dialog->reject();
}

// what names the case in the failure output; message is the single text the dialog must show.
struct ValidationCase {
  const char* what;
  QString table;
  std::vector<Column> columns;
  std::vector<Index> indexes;
  QString message;
};

// Row numbers in the messages count from 1, and a name of only spaces counts as missing. For
// example, " " in the second column row gives "Row: 2", and 65 characters is one past the
// 64-character limit.
TEST_F(CreateTableTest, OkRefusesIncompleteInputWithItsMessage) {
  const Column id{"id", "int"};
  const std::vector<ValidationCase> cases = {
      {"no table name", " ", {id}, {}, "Please input Table Name"},
      {"semicolon in table name", "a;b", {id}, {}, "Table Name can not contain char \" ;  \"."},
      {"table name too long", QString(65, 'x'), {id}, {}, "Table Name length can not > 64."},
      {"no columns", "t", {}, {}, "No Field, Please add"},
      {"no field name", "t", {id, {" ", "int"}}, {}, "Please input Field Name, Row: 2"},
      {"quote in field name",
       "t",
       {{"a'b", "int"}},
       {},
       "Field Name can not contain char \" '  \". Row: 1"},
      {"no type", "t", {{"a", ""}}, {}, "Please select Data Type, Row: 1"},
      {"key on a large object",
       "t",
       {{"a", "longtext", "", true, true}},
       {},
       "can not set primary key to data type longtext"},
      {"repeated column",
       "t",
       {{"a", "int"}, {"b", "int"}, {"a", "int"}},
       {},
       "Duplicate column name \"a\" at row 1 and row 3"},
      {"no index name", "t", {id}, {{"", "id", "UNIQUE"}}, "Please input Index Name, Row: 1"},
      {"hash in index name",
       "t",
       {id},
       {{"i#x", "id", "UNIQUE"}},
       "Index Name can not contain char \" #  \". Row: 1"},
      {"no index columns", "t", {id}, {{"ix", " ", "UNIQUE"}}, "Please input Columns, Row: 1"},
      {"repeated index",
       "t",
       {id},
       {{"ix", "id", "UNIQUE"}, {"ix", "id", "NON_UNIQUE"}},
       "Duplicate index name \"ix\" at row 1 and row 2"},
  };
  for (const ValidationCase& test : cases) {
    // A fresh recorder for each case, so every case is checked for exactly its own one message.
    RecordingMessages messages;
    auto dialog = NewDialog();
    Design(*dialog, test.table, test.columns, test.indexes);
    dialog->findChild<QPushButton*>("OKBtn")->click();
    EXPECT_EQ(messages.Texts(), QStringList{test.message}) << test.what;
    // Not busy means the refusal came before any statement was sent.
    EXPECT_FALSE(dialog->IsBusy()) << test.what;
  }
  // None of the refused designs may have reached the server.
  EXPECT_TRUE(ReadRows(db_.Connection(),
                       "SELECT TABLE_NAME FROM INFORMATION_SCHEMA.TABLES WHERE "
                       "TABLE_SCHEMA=DATABASE()")
                  .empty());
}

TEST_F(CreateTableTest, GridRulesAndTheSqlView) {
  RecordingMessages messages;
  auto dialog = NewDialog();
  Design(*dialog, "t",
         {{"id", "int", "", true, true, true}, {"code", "varchar(9)"}, {"note", "text", "", true}},
         {{"ux_code", "code", "UNIQUE"}});
  QTableWidget& grid = Grid(*dialog, "grdColumns");

  // Only key columns are not null: the box of a column outside every key does not count.
  dialog->findChild<QMenu*>("pmChangeView")->actions()[0]->trigger();
  EXPECT_EQ(dialog->findChild<QToolButton*>("btnChangeView")->text(), "View SQL");
  const QString sql = dialog->findChild<QPlainTextEdit*>("memSql")->toPlainText();
  // id's auto-increment key keeps not null, but note's checked Not Null box is dropped because
  // note is in no key. The double space before AUTO_INCREMENT is the generated text as it stands.
  EXPECT_TRUE(sql.contains("`id` int not null  AUTO_INCREMENT,")) << sql.toStdString();
  EXPECT_TRUE(sql.contains("`code` varchar(9),")) << sql.toStdString();
  EXPECT_TRUE(sql.contains("`note` text,")) << sql.toStdString();
  EXPECT_TRUE(sql.contains("create unique index `ux_code`")) << sql.toStdString();
  dialog->findChild<QMenu*>("pmChangeView")->actions()[1]->trigger();
  EXPECT_EQ(dialog->findChild<QToolButton*>("btnChangeView")->text(), "View Form");
  EXPECT_FALSE(dialog->findChild<QWidget*>("pnlDesign")->isHidden());

  // Unchecking "Not Null" clears the key and the counter of that row.
  grid.item(0, 3)->setCheckState(Qt::Unchecked);
  EXPECT_EQ(grid.item(0, 4)->checkState(), Qt::Unchecked);
  EXPECT_EQ(grid.item(0, 5)->checkState(), Qt::Unchecked);

  // Insert goes after the selected row; delete needs a selection.
  grid.setCurrentCell(0, 0);
  dialog->findChild<QToolButton*>("btnInsertColumn")->click();
  EXPECT_EQ(grid.currentRow(), 1);
  EXPECT_EQ(grid.item(2, 0)->text(), "code");
  dialog->findChild<QToolButton*>("btnDeleteColumn")->click();
  EXPECT_EQ(grid.rowCount(), 3);
  // With no current cell, each delete button shows a message instead of removing a row.
  grid.setCurrentCell(-1, -1);
  dialog->findChild<QToolButton*>("btnDeleteColumn")->click();
  Grid(*dialog, "grdIndexes").setCurrentCell(-1, -1);
  dialog->findChild<QToolButton*>("btnDeleteIndex")->click();
  EXPECT_EQ(messages.Texts(), (QStringList{"Please select the COLUMN you want to delete.",
                                           "Please select the INDEX you want to delete."}));
}

// Adds a prebuilt items table and an object view over test-owned widgets, pointed at the target
// side. The widgets are declared before view_ so they outlive it, and TearDown drops the view
// before the logons close.
class TreeCommandTest : public CreateTableTest {
 protected:
  void SetUp() override {
    CreateTableTest::SetUp();
    db_.Connection().ExecSQL(
        "CREATE TABLE items (id INT AUTO_INCREMENT PRIMARY KEY, label VARCHAR(30) NOT NULL "
        "DEFAULT 'x', UNIQUE KEY ux_label (label))");
    view_ = std::make_unique<TDBObjectView>(tree_, label_, schemas_, menu_, nullptr);
    view_->SetFactory(&Side(false));
    ASSERT_TRUE(WaitFor([&] { return !view_->IsBusy(); }));
  }
  void TearDown() override {
    view_.reset();
    CreateTableTest::TearDown();
  }

  QStringList Tables() const {
    QStringList names;
    // Reads the table names from the first child of the first top-level item, where the view
    // places the table folder of the schema.
    QTreeWidgetItem* folder = tree_.topLevelItem(0)->child(0);
    for (int i = 0; i < folder->childCount(); ++i) names << folder->child(i)->text(0);
    return names;
  }

  QTreeWidget tree_;
  QLabel label_;
  QComboBox schemas_;
  QMenu menu_;
  std::unique_ptr<TDBObjectView> view_;
};

TEST_F(TreeCommandTest, CreateTableShowsTheDialogAndTheTreeListsTheNewTable) {
  Report report;
  WhenModalOfType<TCreateTableDlg>([&](TCreateTableDlg& dialog) {
    ASSERT_TRUE(WaitFor([&] { return !dialog.IsBusy(); }));
    EXPECT_EQ(dialog.findChild<QLineEdit*>("edtTableName")->text(), "");
    Design(dialog, "made", {{"id", "bigint", "", true, true}, {"note", "text"}},
           {{"ix_note", "note", "NON_UNIQUE"}});
    CloseMessageFormRecording(report);
    dialog.findChild<QPushButton*>("OKBtn")->click();
  });
  // The second menu item is the create-table command; the dialog watcher queued above answers it,
  // and queues the message watcher before its own OK click.
  view_->MenuItems()[1]->trigger();
  // The tree is read again after the create, so the test waits until the new table appears in it.
  ASSERT_TRUE(WaitFor([&] { return !view_->IsBusy() && Tables().contains("made"); }));
  EXPECT_EQ(report.Message, "Table created.");
  EXPECT_EQ(Columns("made"), (Rows{{"id", "bigint(20)", "NO", "PRI", "", "-"},
                                   {"note", "text", "YES", "MUL", "", "NULL"}}));
}

TEST_F(TreeCommandTest, ViewTableStructShowsTheColumnsReadOnly) {
  // With nothing selected, the view-structure command is disabled; selecting the first table,
  // items, enables it.
  EXPECT_FALSE(view_->MenuItems()[3]->isEnabled());

  tree_.setCurrentItem(tree_.topLevelItem(0)->child(0)->child(0));
  std::vector<QStringList> rows;
  QString indexes;
  bool readOnly = false;
  bool buttonsHidden = false;
  WhenModalOfType<TCreateTableDlg>([&](TCreateTableDlg& dialog) {
    ASSERT_TRUE(WaitFor([&] { return !dialog.IsBusy(); }));
    readOnly = dialog.IsReadOnly() &&
               Grid(dialog, "grdColumns").editTriggers() == QAbstractItemView::NoEditTriggers &&
               dialog.findChild<QLineEdit*>("edtTableName")->isReadOnly();
    buttonsHidden = true;
    for (const char* name :
         {"btnInsertColumn", "btnDeleteColumn", "btnInsertIndex", "btnDeleteIndex"}) {
      buttonsHidden = buttonsHidden && dialog.findChild<QToolButton*>(name)->isHidden();
    }
    QTableWidget& grid = Grid(dialog, "grdColumns");
    for (int row = 0; row < grid.rowCount(); ++row) {
      QStringList cells;
      // The first three cells are text (name, type, default), so the "x" in the label row is its
      // default value, not a check mark.
      for (int column = 0; column < 3; ++column) cells << grid.item(row, column)->text();
      // The three box cells become "x" for checked and "-" for unchecked.
      for (int column = 3; column < 6; ++column) {
        cells << (grid.item(row, column)->checkState() == Qt::Checked ? "x" : "-");
      }
      rows.push_back(cells);
    }
    QTableWidget& indexGrid = Grid(dialog, "grdIndexes");
    indexes = indexGrid.item(0, 0)->text() + "=" + indexGrid.item(0, 1)->text() + "/" +
              indexGrid.item(0, 2)->text();
    dialog.findChild<QPushButton*>("OKBtn")->click();
  });
  view_->MenuItems()[3]->trigger();
  // The dialog is done once rows are filled and no modal window remains open, which means OK
  // closed it.
  ASSERT_TRUE(
      WaitFor([&] { return !rows.empty() && QApplication::activeModalWidget() == nullptr; }));
  EXPECT_TRUE(readOnly);
  EXPECT_TRUE(buttonsHidden);
  EXPECT_EQ(rows, (std::vector<QStringList>{{"id", "int", "", "x", "x", "x"},
                                            {"label", "varchar(30)", "x", "x", "-", "-"}}));
  EXPECT_EQ(indexes, "ux_label=label/UNIQUE");
  EXPECT_EQ(Tables(), QStringList{"items"});
}

class DBInfoTest : public ::testing::Test {
 protected:
  void TearDown() override {
    Side(true).GetLogon().Disconnect();
    Side(false).GetLogon().Disconnect();
  }
  /// What the dialog shows of a side logged on to the test server (started with utf8mb4 and
  /// utf8mb4_general_ci, without TLS) whose session is on the schema.
  static QString Block(const char* title, TDBObjectFactory& side, const std::string& schema) {
    // The expected block lists type, version, host, port, user, schema, character set, collation
    // and encryption, one per line, with each line ending in a newline.
    const auto server = testing::GetTestServer();
    return QString(title) + "\nDB Type: " + QString::fromStdString(side.GetDBType()) +
           "\nVersion: " + QString::fromStdString(side.GetConnection().ServerVersion()) +
           "\nHost: " + QString::fromStdString(server.Host) +
           "\nPort: " + QString::number(server.Port) +
           "\nUser: " + QString::fromStdString(server.User) +
           "\nDatabase: " + QString::fromStdString(schema) +
           "\nCharacter Set: utf8mb4\nCollation: utf8mb4_general_ci\nEncryption: none\n";
  }
  /// The dialog's text once its reading (off the UI thread) has ended.
  static QString ShownText(TDBInfoDlg& dialog) {
    // Reading runs off the UI thread, so the text is read only after Filling turns false.
    EXPECT_TRUE(WaitFor([&] { return !dialog.Filling(); }));
    return dialog.findChild<QPlainTextEdit*>("memInfo")->toPlainText();
  }
  testing::ScopedHome home_;
  TestDatabase source_{"ui_info_src"};
  TestDatabase target_{"ui_info_dst"};
};

TEST_F(DBInfoTest, ShowsWhereAndHowEachSideIsConnectedAndCopiesTheText) {
  LogOn(Side(true), source_.Schema());
  LogOn(Side(false), target_.Schema());
  // The session's current schema is shown, not the one the logon named.
  Side(false).GetConnection().ExecSQL("USE `" + source_.Schema() + "`");
  TDBInfoDlg dialog;
  EXPECT_EQ(dialog.windowTitle(), "Database Information");
  // Filling is already true right after construction, so reading starts as soon as the dialog is
  // built.
  EXPECT_TRUE(dialog.Filling());
  const QString text = ShownText(dialog);
  // The two blocks are joined by an extra newline, which leaves a blank line between them.
  EXPECT_EQ(text, Block("[Source DB]", Side(true), source_.Schema()) + "\n" +
                      Block("[Target DB]", Side(false), source_.Schema()));
  EXPECT_FALSE(Side(true).GetConnection().ServerVersion().empty());

  QApplication::clipboard()->clear();
  dialog.findChild<QPushButton*>("btnCopy")->click();
  EXPECT_EQ(QApplication::clipboard()->text(), text);
}

TEST_F(DBInfoTest, LeavesOutASideThatIsNotConnected) {
  LogOn(Side(true), source_.Schema());
  TDBInfoDlg dialog;
  // With only the source side logged on, the text is that one block, with no separator after it.
  EXPECT_EQ(ShownText(dialog), Block("[Source DB]", Side(true), source_.Schema()));
}

TEST_F(DBInfoTest, ShowsTheTlsVersionAndCipherOfAnEncryptedSide) {
  LogOn(Side(true), source_.Schema());
  // Reconnects the source side with TLS required, to the server profile named "mariadb-tls". The
  // expected text is built from the version and cipher that the connection itself reports.
  TConnectionParams params = testing::TestConnectionParams("", "mariadb-tls");
  params.Tls.Mode = TSslMode::Required;
  Side(true).GetConnection().Connect(params);
  TDBInfoDlg dialog;
  const QString text = ShownText(dialog);
  const QString expected =
      "\nEncryption: " + QString::fromStdString(Side(true).GetConnection().TlsVersion()) + " (" +
      QString::fromStdString(Side(true).GetConnection().TlsCipher()) + ")\n";
  EXPECT_TRUE(text.contains(expected)) << text.toStdString();
  EXPECT_TRUE(text.contains("\nEncryption: TLSv1.")) << text.toStdString();
}

}  // namespace
}  // namespace ferrox
