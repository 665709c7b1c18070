/*
 * Integration tests for the SQL window against a live server reached through the MySQL logon
 * options. Each test logs the application's source factory on to a fresh schema holding the
 * three-row keyed table t, opens a new SQL window and drives it through SetSqlText,
 * actRunSqlExecute, actions and toolbar buttons. It then reads back the grid's result model, the
 * info pane, the status text and the database itself. Statements and row fetching finish in
 * background work, so helpers poll Running() and Fetching() before reading. Dialogs are answered
 * through WhenModalOpens, RecordingMessages, QueuedFileDialogs and the macro prompt hook.
 */
#include "ui/sql_form.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>
#include <chrono>
#include <functional>

#include "app/app.h"
#include "logon/db_object_factory.h"
#include "dac/connection.h"
#include "dac/test_database.h"
#include "logon/db_logon.h"
#include "logon/mysql_db_logon_option.h"
#include "support/test_env.h"
#include "ui/background_task.h"
#include "ui/pan_db_grid.h"
#include "ui/result_model.h"
#include "ui/sql_mru_list.h"
#include "ui/support/gui_test_support.h"
#include "ui/text_viewer_form.h"
#include "ui/view_data_form.h"

namespace ferrox {
namespace {

using testing::QueuedFileDialogs;
using testing::RecordingMessages;
using testing::TestDatabase;
using testing::WaitFor;
using testing::WhenModalOpens;

// Every test shares this one factory, so SetUp overwrites its logon options each time.
TDBObjectFactory& Source() { return *TDBConvertApp::Instance().SourceDBObjectFactory(); }

class SqlFormTest : public ::testing::Test {
 protected:
  // A home of its own: the recent-file list is a setting, and other suites run at the same time.
  testing::ScopedHome home_;

  void SetUp() override {
    const auto server = testing::GetTestServer();
    // The reference dynamic_cast throws std::bad_cast if the option is of another kind, so the
    // test fails instead of writing into the wrong type.
    auto& options = dynamic_cast<TMysqlDBLogonOption&>(Source().GetLogon().GetLogonOption());
    options.Server = server.Host;
    options.Port = std::to_string(server.Port);
    options.Username = server.User;
    options.Password = server.Password;
    // db_ was built during member initialization, before SetUp, so its schema already exists here.
    options.Database = db_.Schema();
    options.UseSSH = false;
    ASSERT_TRUE(Source().GetLogon().LogonFromOptions(""));
    db_.Connection().ExecSQL("CREATE TABLE t (id INT PRIMARY KEY, name VARCHAR(20))");
    db_.Connection().ExecSQL("INSERT INTO t VALUES (1, 'a'), (2, 'b'), (3, 'c')");
    form_ = NewSqlWindow(Source());
    // With deletion on close turned off, closing never frees the window. The fixture keeps owning
    // it and deletes it in TearDown, where form_ may already be nullptr.
    form_->setAttribute(Qt::WA_DeleteOnClose, false);
    form_->resize(900, 600);
    form_->show();
  }
  void TearDown() override {
    delete form_;
    // Clears any prompt hook a test installed, so the next test gets the normal prompt.
    SetMacroPrompt({});
    Source().GetLogon().Disconnect();
  }

  void Run(const QString& text) {
    form_->SetSqlText(text);
    form_->actRunSqlExecute();
    // Waits only for the statements to finish. Rows of a large result may still be arriving
    // afterwards.
    ASSERT_TRUE(WaitFor([&] { return !form_->Running(); }));
  }
  // Runs the text and waits until the last result has every row it will get.
  void RunToEnd(const QString& text) {
    Run(text);
    // Fetching can run long for the biggest results, hence the 120000 ms limit.
    ASSERT_TRUE(WaitFor([&] { return !form_->Fetching(); }, 120000));
  }
  QString Cell(int row, int column) const {
    return Model()->data(Model()->index(row, column)).toString();
  }
  QString Info() const { return Child<QPlainTextEdit>("memInfo")->toPlainText(); }
  bool InfoIsRed() const {
    // Errors are shown in red, so red text is how these tests tell a failure apart from a success.
    return Child<QPlainTextEdit>("memInfo")->palette().color(QPalette::Text) == QColor(Qt::red);
  }
  TPanDBGrid* Grid() const { return Child<TPanDBGrid>("SqlGrid"); }
  QToolButton* Button(const char* name) const { return Child<QToolButton>(name); }
  TResultModel* Model() const { return Grid()->ResultModel(); }
  bool GridShown() const {
    // When a run ends in messages rather than rows, the info panel replaces the grid.
    return Child<QWidget>("pnlGrid")->isVisible() && !Child<QWidget>("pnlInfo")->isVisible();
  }
  template <typename T>
  T* Child(const char* name) const {
    auto* child = form_->findChild<T*>(name);
    // Uses EXPECT, not ASSERT, because gtest's ASSERT only works in void functions. A missing name
    // is reported and nullptr is returned.
    EXPECT_NE(child, nullptr) << name;
    return child;
  }

  TestDatabase db_{"sqlform"};
  TSqlForm* form_ = nullptr;
};

TEST_F(SqlFormTest, SelectInCapitalsAfterBlanksFillsTheGridAndCountsTheRecords) {
  Run("  \n SELECT * FROM t ORDER BY id");
  EXPECT_TRUE(GridShown());
  ASSERT_EQ(Model()->rowCount(), 3);
  EXPECT_EQ(Model()->data(Model()->index(2, 1)).toString(), "c");
  // The record count comes first, then two spaces, then the elapsed time.
  EXPECT_TRUE(form_->StatusText().startsWith("3 record(s)  ")) << form_->StatusText().toStdString();
  EXPECT_TRUE(form_->StatusText().contains(" second(s)"));
}

TEST_F(SqlFormTest, ScriptStopsAtTheFailingStatementWithTheTotalSoFarInRed) {
  // Trace: the first update changes 3 rows, the insert fails, and the third update never runs. So
  // the info reports a total of 3 and the table reads x,x,x.
  Run("update t set name = 'x';\ninsert into no_such_table values (1);\nupdate t set name = 'y';");
  EXPECT_FALSE(GridShown());
  EXPECT_TRUE(Info().contains("no_such_table")) << Info().toStdString();
  EXPECT_TRUE(Info().contains("\n3 Affected\n")) << Info().toStdString();
  EXPECT_TRUE(Info().endsWith(" seconds. "));
  EXPECT_TRUE(InfoIsRed());
  EXPECT_EQ(db_.Connection().QueryScalar("SELECT GROUP_CONCAT(name) FROM t"), "x,x,x");
}

TEST_F(SqlFormTest, LongScriptShowsTheRunningTotalAtEveryThousand) {
  db_.Connection().ExecSQL("CREATE TABLE many (id INT PRIMARY KEY)");
  QString script;
  // 2500 single-row inserts. The progress line appears at 1000 and 2000, while 2500 appears only
  // as the final total.
  for (int i = 1; i <= 2500; ++i) script += QString("insert into many values (%1);\n").arg(i);
  QStringList seen;
  // Records every intermediate text of the info pane. form_ as the context object drops the
  // connection when the window is deleted.
  QObject::connect(Child<QPlainTextEdit>("memInfo"), &QPlainTextEdit::textChanged, form_,
                   [&] { seen << Info(); });
  Run(script);
  EXPECT_TRUE(seen.contains("Executing... 1000 Affected")) << seen.join("|").toStdString();
  EXPECT_TRUE(seen.contains("Executing... 2000 Affected"));
  // A line per statement, then the total.
  EXPECT_TRUE(Info().startsWith("Statement 1: 1 Affected\nStatement 2: 1 Affected\n"))
      << Info().left(200).toStdString();
  EXPECT_TRUE(Info().contains("\nStatement 2500: 1 Affected\n\n2500 Affected\n"));
  EXPECT_FALSE(InfoIsRed());
}

TEST_F(SqlFormTest, OnlyTheSelectedTextRuns) {
  form_->SetSqlText("select 1 as first_one;\nselect 2 as second_one");
  auto* editor = Child<QPlainTextEdit>("edtSql");
  QTextCursor cursor = editor->textCursor();
  cursor.movePosition(QTextCursor::Down);
  cursor.movePosition(QTextCursor::EndOfLine, QTextCursor::KeepAnchor);
  editor->setTextCursor(cursor);
  form_->actRunSqlExecute();
  ASSERT_TRUE(WaitFor([&] { return !form_->Running(); }));
  ASSERT_EQ(Model()->columnCount(), 1);
  EXPECT_EQ(Model()->headerData(0, Qt::Horizontal).toString(), "second_one");
}

TEST_F(SqlFormTest, DefinedValuesAreSubstitutedAndTheDefineLineIsNotSent) {
  Run("DEFINE tbl=t\nselect * from &&tbl");
  EXPECT_TRUE(GridShown()) << Info().toStdString();
  EXPECT_EQ(Model()->rowCount(), 3);
  // Substitution applies only to the text sent: the editor keeps both the DEFINE line and the
  // &&tbl reference.
  EXPECT_EQ(Child<QPlainTextEdit>("edtSql")->toPlainText(), "DEFINE tbl=t\nselect * from &&tbl");
}

TEST_F(SqlFormTest, SetValueAnswerIsSubstitutedAndCancelGivesAnEmptyText) {
  struct Case {
    bool answer;
    int expected;
  };
  // If the answer is accepted, "&cond" becomes "where id > 1" and the count is 2. On cancel it
  // becomes empty text and all 3 rows are counted.
  for (const Case& c : {Case{true, 2}, Case{false, 3}}) {
    QStringList asked;
    SetMacroPrompt([&](QWidget*, const QString& title, const QString& prompt, QString* value) {
      asked << title + "|" + prompt;
      *value = "where id > 1";
      return c.answer;
    });
    Run("select count(*) as n from t &cond");
    EXPECT_EQ(asked, QStringList{"Set Value|Enter value for \"cond\""});
    ASSERT_EQ(Model()->rowCount(), 1) << Info().toStdString();
    EXPECT_EQ(Model()->data(Model()->index(0, 0)).toString().toInt(), c.expected);
  }
}

TEST_F(SqlFormTest, StopExecuteCancelsARunningStatement) {
  auto* stop = Child<QAction>("actPause");
  // Stop is enabled only while a statement runs.
  EXPECT_FALSE(stop->isEnabled());
  form_->SetSqlText("SELECT SLEEP(30)");
  form_->actRunSqlExecute();
  EXPECT_TRUE(stop->isEnabled());
  // Gives the statement time to reach the server. Stopping must then return far sooner than
  // SLEEP(30) would.
  QTest::qWait(300);
  const auto start = std::chrono::steady_clock::now();
  stop->trigger();
  ASSERT_TRUE(WaitFor([&] { return !form_->Running(); }, 5000));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
  EXPECT_TRUE(Info().contains("Stopped")) << Info().toStdString();
  EXPECT_FALSE(stop->isEnabled());
  // The window's session still works.
  Run("select 7 as n");
  EXPECT_EQ(Model()->data(Model()->index(0, 0)).toString(), "7");
}

TEST_F(SqlFormTest, EditedCellOfAKeyedTableIsWrittenAndARefusedOneKeepsTheServerValue) {
  Run("select id, name from t order by id");
  // A result from one table with a primary key is editable.
  ASSERT_TRUE(Model()->flags(Model()->index(1, 1)) & Qt::ItemIsEditable);
  QSignalSpy written(Model(), &TResultModel::ValueWritten);
  Model()->setData(Model()->index(1, 1), "changed");
  ASSERT_TRUE(WaitFor([&] { return written.count() == 1; }));
  EXPECT_EQ(Model()->data(Model()->index(1, 1)).toString(), "changed");
  EXPECT_EQ(db_.Connection().QueryScalar("SELECT name FROM t WHERE id = 2"), "changed");

  QSignalSpy failed(Model(), &TResultModel::WriteFailed);
  // Setting row 0's id to 2 collides with the existing key. The server refuses it and the model
  // goes back to "1".
  Model()->setData(Model()->index(0, 0), "2");  // the key of another row
  ASSERT_TRUE(WaitFor([&] { return failed.count() == 1; }));
  EXPECT_TRUE(Info().contains("Duplicate")) << Info().toStdString();
  EXPECT_TRUE(InfoIsRed());
  EXPECT_EQ(Model()->data(Model()->index(0, 0)).toString(), "1");
  EXPECT_EQ(db_.Connection().QueryScalar("SELECT COUNT(*) FROM t WHERE id = 1"), "1");
}

TEST_F(SqlFormTest, ClosingTheWindowDropsACellEditStillOpen) {
  Run("select id, name from t order by id");
  Grid()->edit(Model()->index(0, 1));
  ASSERT_NE(Grid()->indexWidget(Model()->index(0, 1)), nullptr);
  // Typing into the open editor does not commit it. Deleting the window must drop the text, and
  // the background-work wait ensures any write would already have landed.
  QTest::keyClicks(Grid()->indexWidget(Model()->index(0, 1)), "typed");
  delete form_;
  form_ = nullptr;
  WaitForBackgroundWork();
  EXPECT_EQ(db_.Connection().QueryScalar("SELECT name FROM t WHERE id = 1"), "a");
}

TEST_F(SqlFormTest, JoinResultIsReadOnlyAndTheStatusBarAndTheNavigatorSayWhy) {
  // A join of t with itself draws on two tables, so the result is read-only. The reason shows in
  // the status bar and as each navigator button's tooltip.
  Run("select a.id, b.name from t a join t b on a.id = b.id");
  ASSERT_EQ(Model()->rowCount(), 3);
  EXPECT_FALSE(Model()->flags(Model()->index(0, 1)) & Qt::ItemIsEditable);
  const QString why = "Read-only: the result comes from more than one table.";
  EXPECT_TRUE(form_->StatusText().contains(why)) << form_->StatusText().toStdString();
  for (const char* name : {"nbInsert", "nbDelete", "nbPost", "nbCancel"}) {
    EXPECT_FALSE(Button(name)->isEnabled()) << name;
    EXPECT_EQ(Button(name)->toolTip(), why) << name;
  }
}

TEST_F(SqlFormTest, InsertedRowIsWrittenOnPostAndItsEmptyCellsTakeTheTableDefaults) {
  // Auto-increment key and a NOT NULL default. After key 41 the new row is expected to get 42, and
  // its untouched kind to get 'plain'.
  db_.Connection().ExecSQL(
      "CREATE TABLE d (id INT AUTO_INCREMENT PRIMARY KEY, name VARCHAR(20), "
      "kind VARCHAR(10) NOT NULL DEFAULT 'plain')");
  db_.Connection().ExecSQL("INSERT INTO d (id, name) VALUES (41, 'old')");
  Run("select id, name, kind from d");
  // On failure the tooltip is printed, since it holds the reason Insert is disabled.
  ASSERT_TRUE(Button("nbInsert")->isEnabled()) << Button("nbInsert")->toolTip().toStdString();
  Button("nbInsert")->click();
  ASSERT_EQ(Model()->rowCount(), 2);
  EXPECT_TRUE(Button("nbPost")->isEnabled());
  EXPECT_FALSE(Button("nbInsert")->isEnabled());
  // Typed into a cell editor that is still open when Post is clicked.
  Grid()->edit(Model()->index(1, 1));
  ASSERT_NE(Grid()->indexWidget(Model()->index(1, 1)), nullptr);
  // The editor is still open when Post is clicked, so the post must commit the typed text first.
  QTest::keyClicks(Grid()->indexWidget(Model()->index(1, 1)), "new");
  QSignalSpy posted(Model(), &TResultModel::RowPosted);
  Button("nbPost")->click();
  ASSERT_TRUE(WaitFor([&] { return posted.count() == 1; })) << Info().toStdString();
  EXPECT_EQ(
      db_.Connection().QueryScalar("SELECT CONCAT_WS(',', id, name, kind) FROM d WHERE id > 41"),
      "42,new,plain");
  // The grid shows the row as the server stored it: the generated key and the default.
  EXPECT_EQ(Model()->data(Model()->index(1, 0)).toString(), "42");
  EXPECT_EQ(Model()->data(Model()->index(1, 2)).toString(), "plain");
  EXPECT_FALSE(Button("nbPost")->isEnabled());
  EXPECT_TRUE(Button("nbInsert")->isEnabled());
}

TEST_F(SqlFormTest, RefusedInsertLeavesTheServerAndTheGridAsTheyWereAndShowsTheErrorInRed) {
  Run("select id, name from t order by id");
  Button("nbInsert")->click();
  // The inserted row is index 3. Key 2 duplicates row 1, so the post fails and the row is dropped,
  // bringing the count back to 3.
  Model()->setData(Model()->index(3, 0), "2");  // the key of another row
  Model()->setData(Model()->index(3, 1), "dup");
  QSignalSpy failed(Model(), &TResultModel::WriteFailed);
  Button("nbPost")->click();
  ASSERT_TRUE(WaitFor([&] { return failed.count() == 1; }));
  EXPECT_TRUE(Info().contains("Duplicate")) << Info().toStdString();
  EXPECT_TRUE(InfoIsRed());
  EXPECT_EQ(db_.Connection().QueryScalar("SELECT GROUP_CONCAT(name ORDER BY id) FROM t"), "a,b,c");
  EXPECT_EQ(Model()->rowCount(), 3);
  EXPECT_TRUE(Button("nbInsert")->isEnabled());
}

TEST_F(SqlFormTest, DeleteAsksFirstAndRemovesTheCurrentRowByItsKey) {
  Run("select id, name from t order by id");
  RecordingMessages messages;
  // The first confirmation is refused, so nothing is deleted. The second is accepted and removes
  // the current row (id 2), leaving 1,3.
  messages.confirmAnswers = {false, true};
  Grid()->setCurrentIndex(Model()->index(1, 1));
  Button("nbDelete")->click();
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].Kind, "confirm");
  EXPECT_EQ(db_.Connection().QueryScalar("SELECT COUNT(*) FROM t"), "3");

  QSignalSpy deleted(Model(), &TResultModel::RowDeleted);
  Button("nbDelete")->click();
  ASSERT_TRUE(WaitFor([&] { return deleted.count() == 1; })) << Info().toStdString();
  EXPECT_EQ(db_.Connection().QueryScalar("SELECT GROUP_CONCAT(id ORDER BY id) FROM t"), "1,3");
  ASSERT_EQ(Model()->rowCount(), 2);
  EXPECT_EQ(Model()->data(Model()->index(1, 0)).toString(), "3");
}

TEST_F(SqlFormTest, ShowModalAndRunReturnsOnlyOnceTheWindowIsClosedWithTheResultShown) {
  // A second window, separate from the fixture's, which this test deletes itself.
  auto* modal = NewSqlWindow(Source());
  modal->SetSqlText("select id from t");
  int rows = -1;
  bool closed = false;
  // Runs inside ShowModalAndRun's modal loop, so the checks happen while it is still blocked.
  // Closing the window ends the loop.
  WhenModalOpens([&](QWidget* window) {
    EXPECT_EQ(window, modal);
    EXPECT_TRUE(WaitFor([&] { return !modal->Running(); }));
    rows = modal->findChild<TPanDBGrid*>("SqlGrid")->ResultModel()->rowCount();
    closed = true;
    window->close();
  });
  modal->ShowModalAndRun();
  EXPECT_TRUE(closed);
  EXPECT_EQ(rows, 3);
  EXPECT_FALSE(modal->isVisible());
  delete modal;
}

TEST_F(SqlFormTest, SaveWritesTheEditorToTheChosenFileAndRecordsItFirst) {
  testing::TempDir dir;
  const QString file = QString::fromStdString(dir.File("saved.sql"));
  QueuedFileDialogs files;
  files.answers = {file};
  RecordingMessages messages;
  form_->SetSqlText("select 1;\nselect 2;");
  Button("tbSave")->click();
  ASSERT_EQ(files.asked.size(), 1u);
  EXPECT_EQ(files.asked[0].Kind, "save");
  EXPECT_EQ(files.asked[0].Question.Caption, "Save Sql");
  EXPECT_EQ(files.asked[0].Question.DefaultSuffix, "sql");
  EXPECT_EQ(testing::ReadFileText(file.toStdString()), "select 1;\nselect 2;");
  EXPECT_EQ(messages.Texts(), QStringList{"Sql File \"" + file + "\" Saved"});
  // The list is read back from settings, which the fixture's home keeps private to this suite.
  EXPECT_EQ(TSqlMruList().Files().at(0), file.toStdString());
}

TEST_F(SqlFormTest, OpenLoadsTheChosenFileIntoTheEditorAndRecordsItFirst) {
  testing::TempDir dir;
  const QString file = QString::fromStdString(dir.File("opened.sql"));
  testing::WriteFileText(file.toStdString(), "select 'from the file'");
  QueuedFileDialogs files;
  files.answers = {file};
  Button("tbLoad")->click();
  ASSERT_EQ(files.asked.size(), 1u);
  EXPECT_EQ(files.asked[0].Kind, "open");
  EXPECT_EQ(files.asked[0].Question.Caption, "Open Sql File");
  EXPECT_EQ(Child<QPlainTextEdit>("edtSql")->toPlainText(), "select 'from the file'");
  EXPECT_EQ(TSqlMruList().Files().at(0), file.toStdString());
}

TEST_F(SqlFormTest, ClickOnABinaryOrMemoCellShowsItsWholeValueInTheTextViewer) {
  struct Case {
    const char* type;
    const char* value;
    QString shown;
  };
  // Binary values show as hex text, and the escaped newline in TEXT shows as a real line break.
  const Case cases[] = {
      {"VARBINARY(10)", "0x01AB", "01AB"},
      {"TEXT", "'first line\\nsecond line'", "first line\nsecond line"},
  };
  for (const auto& c : cases) {
    // Drops the table so each case recreates b with its own column type.
    db_.Connection().ExecSQL("DROP TABLE IF EXISTS b");
    db_.Connection().ExecSQL(std::string("CREATE TABLE b (id INT PRIMARY KEY, v ") + c.type + ")");
    db_.Connection().ExecSQL(std::string("INSERT INTO b VALUES (1, ") + c.value + ")");
    Run("select id, v from b");
    ASSERT_EQ(Model()->rowCount(), 1) << c.type;
    QString shown;
    WhenModalOpens([&](QWidget* dialog) {
      shown = static_cast<TTextViewerForm*>(dialog)->Text();
      dialog->close();
    });
    const QRect cell = Grid()->visualRect(Model()->index(0, 1));
    // Clicking the value cell opens the viewer modally, and the handler captures its text.
    QTest::mouseClick(Grid()->viewport(), Qt::LeftButton, {}, cell.center());
    EXPECT_EQ(shown, c.shown) << c.type;
  }
}

TEST_F(SqlFormTest, CopySelectionTakesTheChosenColumnRowCellOrEverything) {
  Run("select id, name from t order by id");
  ASSERT_EQ(Model()->rowCount(), 3);
  struct Case {
    const char* what;
    std::function<void()> choose;
    QString expected;
  };
  const QRect cell = Grid()->visualRect(Model()->index(2, 1));
  // The cases run in order on the same grid, each changing the selection. A column copy carries
  // its header and a CRLF per line. A single row has tab-separated values and no line ending.
  // "All" adds the header row.
  const Case cases[] = {
      {"column", [&] { emit Grid()->horizontalHeader()->sectionClicked(1); },
       "name\r\na\r\nb\r\nc\r\n"},
      {"row", [&] { emit Grid()->verticalHeader()->sectionClicked(1); }, "2\tb"},
      {"cell", [&] { QTest::mouseClick(Grid()->viewport(), Qt::LeftButton, {}, cell.center()); },
       "c"},
      {"all",
       [&] {
         for (auto* button : Grid()->findChildren<QAbstractButton*>()) {
           // Clicks only buttons that are direct children of the grid.
           if (button->parent() == Grid()) button->click();
         }
       },
       "id\tname\r\n1\ta\r\n2\tb\r\n3\tc\r\n"},
  };
  for (const auto& c : cases) {
    c.choose();
    // Created after the selection changes, so only this copy is counted.
    QSignalSpy copied(Grid(), &TPanDBGrid::Copied);
    Child<QAction>("actCopyGrid")->trigger();
    ASSERT_TRUE(WaitFor([&] { return copied.count() == 1; })) << c.what;
    EXPECT_EQ(QApplication::clipboard()->text(), c.expected) << c.what;
  }
}

TEST_F(SqlFormTest, LargeResultShowsFirstRowsAtOnceAndReadsTheRestInTheBackground) {
  db_.Connection().ExecSQL("CREATE TABLE big (id INT PRIMARY KEY)");
  db_.Connection().ExecSQL("INSERT INTO big SELECT seq FROM seq_1_to_100000");
  // Must fire exactly once, when background reading ends.
  QSignalSpy finished(form_, &TSqlForm::FetchFinished);
  Run("select * from big order by id");
  EXPECT_TRUE(GridShown());
  EXPECT_GT(Model()->rowCount(), 0);
  // Nobody scrolls: the rows arrive all the same, and the count becomes final.
  ASSERT_TRUE(WaitFor([&] { return !form_->Fetching(); }, 120000));
  EXPECT_EQ(finished.count(), 1);
  ASSERT_EQ(Model()->rowCount(), 100000);
  EXPECT_EQ(Cell(99999, 0), "100000");
  EXPECT_TRUE(form_->StatusText().startsWith("100000 record(s)  "))
      << form_->StatusText().toStdString();
  // With every row read, the model reports nothing more to fetch.
  EXPECT_FALSE(Model()->canFetchMore({}));
}

TEST_F(SqlFormTest, SelectCallingAFunctionWithSideEffectsRunsItOnce) {
  db_.Connection().ExecSQL("CREATE TABLE calls (n INT AUTO_INCREMENT PRIMARY KEY)");
  // Each call inserts into calls. A count of 1 after the run shows the select was executed only
  // once, even though its rows were read in the background.
  db_.Connection().ExecSQL(
      "CREATE FUNCTION logged_one() RETURNS INT MODIFIES SQL DATA "
      "BEGIN INSERT INTO calls VALUES (NULL); RETURN 1; END");
  RunToEnd("select logged_one() as one");
  ASSERT_TRUE(GridShown()) << Info().toStdString();
  EXPECT_EQ(Cell(0, 0), "1");
  EXPECT_TRUE(form_->StatusText().startsWith("1 record(s)  ")) << form_->StatusText().toStdString();
  EXPECT_EQ(db_.Connection().QueryScalar("SELECT COUNT(*) FROM calls"), "1");
}

TEST_F(SqlFormTest, ResultLeftUnscrolledDoesNotCostTheConnection) {
  // The server gives up on a client that stops reading after net_write_timeout.
  Run("set session net_write_timeout = 2");
  ASSERT_FALSE(InfoIsRed()) << Info().toStdString();
  RunToEnd("select seq, repeat('x', 200) as pad from seq_1_to_200000");
  // Waits past the 2-second timeout. The rows must already have been read, so the server has no
  // reason to drop the session.
  QTest::qWait(3000);
  ASSERT_EQ(Model()->rowCount(), 200000) << Info().toStdString();
  EXPECT_EQ(Cell(199999, 0), "200000");
  EXPECT_TRUE(form_->StatusText().startsWith("200000 record(s)  "));
  // Held compactly: little more than the values' own bytes (about 206 a row).
  EXPECT_LT(Model()->HeldBytes(), 200000u * 250u);
  RunToEnd("select 7 as n");
  EXPECT_EQ(Cell(0, 0), "7") << Info().toStdString();
  // Absence of the reconnect notice shows the session survived.
  EXPECT_FALSE(Info().contains("reconnected")) << Info().toStdString();
}

TEST_F(SqlFormTest, ConnectionClosedByTheServerIsReopenedBeforeTheNextStatement) {
  RunToEnd("select connection_id() as id");
  const std::string id = Cell(0, 0).toStdString();
  ASSERT_FALSE(id.empty());
  // Kills the window's session from the test's own connection. The next run must reopen it and say
  // so once, in both the info pane and the status text.
  db_.Connection().ExecSQL("KILL CONNECTION " + id);
  RunToEnd("select 7 as n");
  ASSERT_TRUE(GridShown()) << Info().toStdString();
  EXPECT_EQ(Cell(0, 0), "7");
  const QString notice = "The server had closed the connection; reconnected.";
  EXPECT_TRUE(Info().contains(notice)) << Info().toStdString();
  EXPECT_TRUE(form_->StatusText().contains(notice)) << form_->StatusText().toStdString();
  // Said once: the next statement finds the connection alive.
  RunToEnd("select 8 as n");
  EXPECT_FALSE(Info().contains(notice));
}

TEST_F(SqlFormTest, ResultPastACapStopsThereSaysSoAndLeavesTheSessionUsable) {
  struct Case {
    size_t rows;
    uint64_t bytes;
    int kept;
  };
  // Every row holds 100 bytes of values.
  for (const Case& c :
       {Case{1000, TSqlForm::kMaxResultBytes, 1000}, Case{TSqlForm::kMaxResultRows, 25000, 250}}) {
    form_->SetResultCaps(c.rows, c.bytes);
    RunToEnd("select repeat('y', 100) as v from seq_1_to_100000");
    EXPECT_EQ(Model()->rowCount(), c.kept) << c.rows;
    const QString notice = "Result stopped at " + QString::number(c.kept) +
                           " rows (the window's limit); refine the query to see the rest.";
    EXPECT_TRUE(Info().contains(notice)) << Info().toStdString();
    EXPECT_TRUE(form_->StatusText().contains(notice)) << form_->StatusText().toStdString();
    // Checks that the unread rest of the capped result does not block the next statement.
    RunToEnd("select 7 as n");
    EXPECT_EQ(Cell(0, 0), "7") << Info().toStdString();
  }
}

TEST_F(SqlFormTest, CtrlEndGoesToTheLastRow) {
  RunToEnd("select seq from seq_1_to_5000");
  ASSERT_EQ(Model()->rowCount(), 5000);
  Grid()->setFocus();
  Grid()->setCurrentIndex(Model()->index(0, 0));
  QTest::keyClick(Grid(), Qt::Key_End, Qt::ControlModifier);
  // Rows are 0-based, so the last of 5000 is row 4999, holding seq 5000.
  EXPECT_EQ(Grid()->currentIndex().row(), 4999);
  EXPECT_EQ(Grid()->currentIndex().data().toString(), "5000");
}

TEST_F(SqlFormTest, AnotherRunDuringAFetchStopsTheFetchAndShowsItsOwnResult) {
  // Run, not RunToEnd, so the 500000-row fetch is still going when the next run starts.
  Run("select seq, repeat('x', 200) as pad from seq_1_to_500000");
  RunToEnd("select 7 as n");
  ASSERT_EQ(Model()->rowCount(), 1) << Info().toStdString();
  EXPECT_EQ(Cell(0, 0), "7");
  EXPECT_TRUE(form_->StatusText().startsWith("1 record(s)  "));
  // Rows of the earlier result never reach the grid afterwards.
  QTest::qWait(300);
  EXPECT_EQ(Model()->rowCount(), 1);
}

TEST_F(SqlFormTest, ClosingTheWindowDuringAFetchStopsItCleanly) {
  Run("select seq, repeat('x', 200) as pad from seq_1_to_500000");
  ASSERT_TRUE(form_->Fetching());
  delete form_;
  form_ = nullptr;
  // All background work must end within 20 seconds once the window is gone.
  EXPECT_TRUE(WaitFor([] { return RunningBackgroundWork() == 0; }, 20000));
  // No statement of the closed window is left running on the server.
  const std::string left = db_.Connection().QueryScalar(
      "SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE INFO LIKE '%seq_1_to_500000%' "
      "AND ID <> CONNECTION_ID()");
  EXPECT_EQ(left, "0");
}

struct StatementsCase {
  const char* name;
  const char* text;
  /// The grid's columns and rows; no columns: the messages are shown, not the grid.
  QStringList columns;
  std::vector<QStringList> rows;
  /// Lines the messages hold, and texts they must not hold.
  QStringList lines;
  QStringList absent;
};

// Reuses SqlFormTest's SetUp and TearDown for each parameter.
class SqlFormStatementsTest : public SqlFormTest,
                              public ::testing::WithParamInterface<StatementsCase> {};

TEST_P(SqlFormStatementsTest, TextRunsStatementByStatementAndTheGridShowsTheLastResult) {
  const StatementsCase& c = GetParam();
  RunToEnd(c.text);
  EXPECT_EQ(GridShown(), !c.columns.isEmpty()) << Info().toStdString();
  QStringList columns;
  for (int column = 0; column < Model()->columnCount(); ++column) {
    columns << Model()->headerData(column, Qt::Horizontal).toString();
  }
  if (!c.columns.isEmpty()) {
    EXPECT_EQ(columns, c.columns);
    std::vector<QStringList> rows;
    for (int row = 0; row < Model()->rowCount(); ++row) {
      QStringList values;
      for (int column = 0; column < Model()->columnCount(); ++column) values << Cell(row, column);
      rows.push_back(values);
    }
    EXPECT_EQ(rows, c.rows);
  }
  // Info is split into lines, so "1 Affected" must match a line of its own, not the end of
  // "Statement 1: 1 Affected". Absent texts are searched as substrings.
  const QStringList lines = Info().split(QLatin1Char('\n'));
  for (const QString& line : c.lines) {
    EXPECT_TRUE(lines.contains(line)) << line.toStdString() << " in\n" << Info().toStdString();
  }
  for (const QString& text : c.absent) {
    EXPECT_FALSE(Info().contains(text)) << text.toStdString() << " in\n" << Info().toStdString();
  }
}

// Traces: an insert of 1 row followed by a select of 4 gives a total of "1 Affected", never "4
// Affected". Semicolons inside quotes and backticks do not split statements. DELIMITER lines
// switch the terminator to // and are not numbered, so create is Statement 1 and call is Statement
// 2. The last lambda names each case after its name field.
INSTANTIATE_TEST_SUITE_P(
    Texts, SqlFormStatementsTest,
    ::testing::Values(
        StatementsCase{"TwoSelects",
                       "select 1 as a; select 2 as b",
                       {"b"},
                       {{"2"}},
                       {"Statement 1: 1 record(s)", "Statement 2: 1 record(s)"},
                       {"Affected"}},
        StatementsCase{"InsertThenSelect",
                       "insert into t values (4, 'd');\nselect id, name from t order by id",
                       {"id", "name"},
                       {{"1", "a"}, {"2", "b"}, {"3", "c"}, {"4", "d"}},
                       {"Statement 1: 1 Affected", "Statement 2: 4 record(s)", "1 Affected"},
                       {"4 Affected"}},
        StatementsCase{"SelectAfterCommentLines",
                       "-- the second row\n# and a note\nselect name from t where id = 2",
                       {"name"},
                       {{"b"}},
                       {},
                       {"Affected"}},
        StatementsCase{"SelectThenUpdate",
                       "/* first */ select id from t where id = 3;\n"
                       "update t set name = 'z' where id < 3; -- two rows",
                       {"id"},
                       {{"3"}},
                       {"Statement 1: 1 record(s)", "Statement 2: 2 Affected", "2 Affected"},
                       {}},
        StatementsCase{"DelimitersInQuotesAndNames",
                       "select 'a;b' as `x;y`, \"c;d\" as e; select 3 as `;`",
                       {";"},
                       {{"3"}},
                       {"Statement 1: 1 record(s)"},
                       {}},
        StatementsCase{"DelimiterLine",
                       "DELIMITER //\ncreate procedure five() begin select 5 as five; end//\n"
                       "DELIMITER ;\ncall five();",
                       {"five"},
                       {{"5"}},
                       {"Statement 1: 0 Affected", "Statement 2: 1 record(s)"},
                       {}},
        StatementsCase{"ErrorStopsTheRunAndNamesTheStatement",
                       "update t set name = 'x';\nselect * from no_such_table;\n"
                       "update t set name = 'y'",
                       {},
                       {},
                       {"Statement 1: 3 Affected", "3 Affected"},
                       {"Statement 3"}}),
    [](const ::testing::TestParamInfo<StatementsCase>& info) { return info.param.name; });

TEST_F(SqlFormTest, ErrorNamesTheFailingStatementAndLaterStatementsDoNotRun) {
  RunToEnd("update t set name = 'x';\nselect * from no_such_table;\nupdate t set name = 'y'");
  EXPECT_TRUE(InfoIsRed());
  // The failing statement is named with its number and its own text.
  EXPECT_TRUE(Info().contains("Statement 2 (select * from no_such_table): "))
      << Info().toStdString();
  EXPECT_TRUE(Info().contains("no_such_table' doesn't exist"));
  EXPECT_EQ(db_.Connection().QueryScalar("SELECT GROUP_CONCAT(name) FROM t"), "x,x,x");
}

TEST_F(SqlFormTest, ViewDataShowsTheCountAndReadsOnlyTheFirstRows) {
  db_.Connection().ExecSQL("CREATE TABLE big (id INT PRIMARY KEY)");
  db_.Connection().ExecSQL("INSERT INTO big SELECT seq FROM seq_1_to_100000");
  TViewDataForm view;
  view.BindToSide(Source());
  QString count;
  int rows = 0;
  // The dialog is modal. Its count label shows the full total, while the model holds only what has
  // been read.
  WhenModalOpens([&](QWidget* dialog) {
    EXPECT_TRUE(WaitFor([&] { return view.Model()->rowCount() > 0; }));
    count = dialog->findChild<QLabel*>("txtCount")->text();
    rows = view.Model()->rowCount();
    dialog->close();
  });
  EXPECT_TRUE(view.ShowStatement("select * from big"));
  EXPECT_EQ(view.windowTitle(), "View Data");
  EXPECT_EQ(count, "100000 Records");
  EXPECT_GT(rows, 0);
  // Only the first rows are read, at most 1000 here.
  EXPECT_LE(rows, 1000);
}

}  // namespace
}  // namespace ferrox
