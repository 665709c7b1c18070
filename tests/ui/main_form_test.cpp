/*
 * GUI tests of the main window, built on a fixture that gives the source schema two tables and a
 * view and the target schema one table, then builds a fresh TMainForm for each test. A test logs
 * both sides on in one of three ways: through the LogOn helper followed by CompleteLogon, through
 * the logon dialog answered inside a WhenModalOpens callback, or through a logon file named in an
 * environment variable. Tree filling runs in the background, so tests wait until neither object
 * view is busy before they read the trees, actions, tab captions or recorded messages. Message
 * boxes and file choosers are replaced by scoped RecordingMessages and QueuedFileDialogs objects,
 * and every modal handler must be registered before the call that opens its dialog. The two sides
 * are reached through Side(true) and Side(false) rather than through the form, so TearDown
 * disconnects them after destroying the form.
 */
#include "ui/main_form.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include "app/app.h"
#include "app/startup.h"
#include "dac/query.h"
#include "dac/test_database.h"
#include "db/db_dictionary.h"
#include "log/log.h"
#include "logon/db_logon.h"
#include "logon/db_object_factory.h"
#include "logon/mysql_db_logon_option.h"
#include "options/task_session.h"
#include "platform/mru_list.h"
#include "platform/settings_store.h"
#include "support/test_env.h"
#include "ui/db_logon_form.h"
#include "ui/db_object_view.h"
#include "ui/dialog_factory.h"
#include "ui/mdi_pager.h"
#include "ui/source_target_logon_form.h"
#include "ui/sql_form.h"
#include "ui/start_task_dlg.h"
#include "ui/support/gui_test_support.h"

namespace ferrox {
namespace {

using testing::QueuedFileDialogs;
using testing::RecordingMessages;
using testing::TestDatabase;
using testing::WaitFor;
using testing::WhenModalOpens;

// Commands that are disabled before logon and after logoff and enabled while logged on. The first
// test and the logoff test walk this whole list in both directions.
const char* const kLoggedOnActions[] = {"actLogoff",
                                        "actQuerySource",
                                        "actQueryTarget",
                                        "actOpenSourceSql",
                                        "actOpenTargetSql",
                                        "actOpenTableSession",
                                        "actOpenQuerySession",
                                        "actOpenAllTableSession",
                                        "actOpenSimilarTableSession",
                                        "actWizardTable",
                                        "actWizardQuery",
                                        "actWizardAllTables",
                                        "actWizardSimilarTables",
                                        "actCreateBatchFile"};
// Tool buttons expected to be enabled once both sides are logged on.
const char* const kLoggedOnButtons[] = {"btnWizard", "btnSession", "btnTaskList", "btnQuery"};

using testing::LogOn;
using testing::Side;

// Collects the first-column text of each direct child in tree order. A null item gives an empty
// list because the loop tests the pointer before calling childCount.
QStringList ChildTexts(QTreeWidgetItem* item) {
  QStringList texts;
  for (int index = 0; item && index < item->childCount(); ++index) {
    texts << item->child(index)->text(0);
  }
  return texts;
}

// Each test gets its own form and its own pair of test databases. The tree helpers below
// dereference lookups without checking them, so they are only valid once the trees are filled.
class MainFormTest : public ::testing::Test {
 protected:
  // Expected trees after logon: source Tables holds t1 and t2 and Views holds v1; target Tables
  // holds u1 and its Views folder is empty.
  void SetUp() override {
    source_.Connection().ExecSQL("CREATE TABLE t1 (id INT PRIMARY KEY)");
    source_.Connection().ExecSQL("CREATE TABLE t2 (id INT PRIMARY KEY)");
    source_.Connection().ExecSQL("CREATE VIEW v1 AS SELECT id FROM t1");
    target_.Connection().ExecSQL("CREATE TABLE u1 (id INT PRIMARY KEY)");
    form_ = std::make_unique<TMainForm>();
  }

  // The form is destroyed first, then each side's logon is disconnected, so the next test starts
  // with neither side connected.
  void TearDown() override {
    form_.reset();
    Side(true).GetLogon().Disconnect();
    Side(false).GetLogon().Disconnect();
  }

  // LogOn only connects each side to its schema. CompleteLogon lets the form react by enabling
  // commands and starting the tree reads, and because those reads finish in the background the
  // helper waits for them.
  void LogOnBoth() {
    LogOn(Side(true), source_.Schema());
    LogOn(Side(false), target_.Schema());
    form_->CompleteLogon();
    WaitUntilFilled();
  }

  // A failed ASSERT here returns only from this helper, so the calling test carries on; its later
  // tree checks then fail on their own.
  void WaitUntilFilled() {
    ASSERT_TRUE(
        WaitFor([&] { return !form_->SourceView().IsBusy() && !form_->TargetView().IsBusy(); }));
  }

  // The tree is found by object name and dereferenced directly, so a renamed widget crashes the
  // test instead of failing it.
  QTreeWidget& Tree(bool source) const {
    return *form_->findChild<QTreeWidget*>(source ? "tvSourceDB" : "tvTargetDB");
  }

  // Top-level item 0 is the schema node. Its children are indexed 0 Tables, 1 Views, 2 Routines, 3
  // Triggers and 4 Events, as the last test checks.
  QTreeWidgetItem* Folder(bool source, int index) const {
    return Tree(source).topLevelItem(0)->child(index);
  }

  // Makes every child whose caption matches the current item in turn, so with duplicates the last
  // match stays current; with no match the selection is left as it was.
  void Select(bool source, int folder, const QString& name) {
    QTreeWidgetItem* parent = Folder(source, folder);
    for (int index = 0; index < parent->childCount(); ++index) {
      if (parent->child(index)->text(0) == name) Tree(source).setCurrentItem(parent->child(index));
    }
  }

  // Returns the first context-menu action of that side's view with this exact caption, or null.
  // Callers trigger the result directly, so the caption must exist.
  QAction* TreeItem(bool source, const QString& caption) const {
    for (QAction* item : (source ? form_->SourceView() : form_->TargetView()).MenuItems()) {
      if (item->text() == caption) return item;
    }
    return nullptr;
  }

  // Files the tests write, such as logon and session files, go under home_.Path().
  testing::ScopedHome home_;
  // Tests compare against Schema() and never against the string passed in here.
  TestDatabase source_{"ui_src"};
  TestDatabase target_{"ui_dst"};
  std::unique_ptr<TMainForm> form_;
};

// Covers the state before and after LogOnBoth: commands, tree contents, the schema chooser and the
// window title.
TEST_F(MainFormTest, LogonFillsBothTreesEnablesTheCommandsAndNamesBothSides) {
  EXPECT_EQ(form_->windowTitle(), "MysqlFerrox");
  EXPECT_TRUE(form_->Action("actLogon")->isEnabled());
  for (const char* name : kLoggedOnActions) EXPECT_FALSE(form_->Action(name)->isEnabled()) << name;

  LogOnBoth();

  EXPECT_FALSE(form_->Action("actLogon")->isEnabled());
  for (const char* name : kLoggedOnActions) EXPECT_TRUE(form_->Action(name)->isEnabled()) << name;
  for (const char* name : kLoggedOnButtons) {
    EXPECT_TRUE(form_->findChild<QToolButton*>(name)->isEnabled()) << name;
  }
  EXPECT_EQ(Tree(true).topLevelItem(0)->text(0), QString::fromStdString(source_.Schema()));
  EXPECT_EQ(ChildTexts(Folder(true, 0)), (QStringList{"t1", "t2"}));
  EXPECT_EQ(ChildTexts(Folder(true, 1)), QStringList{"v1"});
  EXPECT_EQ(ChildTexts(Folder(false, 0)), QStringList{"u1"});
  EXPECT_TRUE(ChildTexts(Folder(false, 1)).isEmpty());

  auto* schemas = form_->findChild<QComboBox*>("cbbSourceSchema");
  EXPECT_TRUE(schemas->isEnabled());
  EXPECT_EQ(schemas->currentText(), QString::fromStdString(source_.Schema()));
  // The source schema chooser lists other schemas on the server, including the target's, which the
  // schema-switching test relies on.
  EXPECT_GE(schemas->findText(QString::fromStdString(target_.Schema())), 0);
  // The chooser's current text is mirrored into the source dictionary's SelectedSchema.
  EXPECT_EQ(Side(true).GetDictionary().SelectedSchema, source_.Schema());

  const auto server = testing::GetTestServer();
  // Both sides use the same server, so one prefix of the form user@host:port: serves both; for
  // example user "u", host "h" and port 3306 give "u@h:3306:", followed by the schema name.
  QString side = QString::fromStdString(server.User + "@" + server.Host + ":" +
                                        std::to_string(server.Port) + ":");
  EXPECT_EQ(form_->windowTitle(),
            "MysqlFerrox -- Source MySQL: " + side + QString::fromStdString(source_.Schema()) +
                "  Target MySQL: " + side + QString::fromStdString(target_.Schema()));
}

// The user's way in: the logon dialog opens as the window starts, both sides are connected on
// their pages, "Ok" closes it, and the trees fill.
TEST_F(MainFormTest, LogonThroughTheDialogAtStartFillsBothTrees) {
  const auto server = testing::GetTestServer();
  TSettingsStore store;
  // With the start dialog turned off, the logon dialog is the only modal this test has to answer.
  WriteShowStartDialog(store, false);
  bool bothConnected = false;
  // Fills and connects each side's page in turn, waiting for exactly one ConnectFinished before
  // moving to the next, then presses the dialog's own btConnect (not a side's btnConnect).
  WhenModalOpens([&](QWidget* dialog) {
    auto& logon = static_cast<TSourceTargetLogonForm&>(*dialog);
    for (auto [sideForm, schema] : {std::pair{&logon.SourceForm(), source_.Schema()},
                                    std::pair{&logon.TargetForm(), target_.Schema()}}) {
      sideForm->findChild<QLineEdit*>("edServer")->setText(QString::fromStdString(server.Host));
      sideForm->findChild<QSpinBox*>("edPort")->setValue(server.Port);
      sideForm->findChild<QLineEdit*>("edUsername")->setText(QString::fromStdString(server.User));
      sideForm->findChild<QLineEdit*>("edPassword")
          ->setText(QString::fromStdString(server.Password));
      sideForm->findChild<QComboBox*>("cbbDatabase")->setEditText(QString::fromStdString(schema));
      QSignalSpy finished(sideForm, &TDBLogonForm::ConnectFinished);
      sideForm->findChild<QPushButton*>("btnConnect")->click();
      ASSERT_TRUE(WaitFor([&] { return finished.count() == 1; }));
    }
    // Read before pressing Ok, while both side forms still exist.
    bothConnected = logon.SourceForm().IsConnected() && logon.TargetForm().IsConnected();
    logon.findChild<QPushButton*>("btConnect")->click();
  });
  // Showing the window opens the logon dialog, which is why the handler is registered first.
  form_->show();
  ASSERT_TRUE(WaitFor([&] { return form_->LoggedOn(); }));
  EXPECT_TRUE(bothConnected);
  WaitUntilFilled();
  EXPECT_EQ(ChildTexts(Folder(true, 0)), (QStringList{"t1", "t2"}));
  EXPECT_EQ(ChildTexts(Folder(false, 0)), QStringList{"u1"});
}

/// A logon file as a script writes one: the two sides' sections of a session file, with the
/// password in plain text, private to its owner unless mode says otherwise.
std::string WriteLogonFile(const std::string& path, const std::string& sourceSchema,
                           const std::string& targetSchema, const std::string& targetPassword,
                           std::filesystem::perms mode) {
  // Only the target password varies by caller; the source section always gets the server's real
  // password. Each section ends with a blank line.
  const auto server = testing::GetTestServer();
  const auto section = [&](const char* name, const std::string& schema,
                           const std::string& password) {
    return "[" + std::string(name) + "]\nServer=" + server.Host +
           "\nPort=" + std::to_string(server.Port) + "\nUsername=" + server.User +
           "\nPassword=" + password + "\nPasswordEncrypted=0\nDatabase=" + schema + "\n\n";
  };
  // The temporary stream is flushed and closed at the end of this statement, before its
  // permissions are set and before the form reads the file.
  std::ofstream(path) << section("SourceDB", sourceSchema, server.Password)
                      << section("TargetDB", targetSchema, targetPassword);
  std::filesystem::permissions(path, mode);
  return path;
}

TEST_F(MainFormTest, WindowStartedWithALogonFileOpensLoggedOnToBothSides) {
  const auto server = testing::GetTestServer();
  TSettingsStore store;
  WriteShowStartDialog(store, false);
  const std::string file = WriteLogonFile(
      (home_.Path() / "logon.ini").string(), source_.Schema(), target_.Schema(), server.Password,
      std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  // The third argument of 1 overwrites any value already set.
  setenv(kLogonFileVariable, file.c_str(), 1);
  RecordingMessages messages;
  form_->show();
  // Allows up to 10 seconds for both connections and the logon.
  const bool loggedOn = WaitFor([&] { return form_->LoggedOn(); }, 10000);
  // The variable is unset before the assertion, so a failure does not leave it set for later
  // tests.
  unsetenv(kLogonFileVariable);
  // On failure the messages shown are joined with "|" so the reason for the refusal appears in the
  // output.
  ASSERT_TRUE(loggedOn) << messages.Texts().join("|").toStdString();
  EXPECT_TRUE(messages.shown.empty());
  // The trees are read on the sides' connections: they are asked only afterwards.
  WaitUntilFilled();
  EXPECT_EQ(ChildTexts(Folder(true, 0)), (QStringList{"t1", "t2"}));
  EXPECT_EQ(ChildTexts(Folder(false, 0)), QStringList{"u1"});
  // Each side's connection has its own schema selected as the default database.
  EXPECT_EQ(Side(true).GetConnection().QueryScalar("SELECT DATABASE()"), source_.Schema());
  EXPECT_EQ(Side(false).GetConnection().QueryScalar("SELECT DATABASE()"), target_.Schema());
  // The status bar names the server each side reached, as the server reported itself.
  auto& probe = source_.Connection();
  // Expected label for hostname "db", port 3306 and server_id 1 against schema "s" without TLS:
  // "Source: db:3306 id 1, s". Both sides reach the same server, so one reached string and the
  // source's TLS state are used for both halves.
  const std::string reached = probe.QueryScalar("SELECT @@hostname") + ":" +
                              probe.QueryScalar("SELECT @@port") + " id " +
                              probe.QueryScalar("SELECT @@server_id") + ", ";
  const std::string tls = probe.TlsVersion().empty() ? "" : ", TLS";
  EXPECT_EQ(form_->findChild<QLabel*>("lblServers")->text().toStdString(),
            "Source: " + reached + source_.Schema() + tls + "  |  Target: " + reached +
                target_.Schema() + tls);
}

// Each case must leave both sides disconnected, even when the source half of the file is valid,
// and must show exactly one error naming the file and its reason.
TEST_F(MainFormTest, LogonFileThatIsNotPrivateOrDoesNotLogOnIsRefusedByName) {
  const auto server = testing::GetTestServer();
  using std::filesystem::perms;
  const perms mine = perms::owner_read | perms::owner_write;
  // Write false means the file is never created, which gives the missing-file case.
  const struct {
    const char* Name;
    std::string TargetPassword;
    perms Mode;
    bool Write;
    std::string Says;
  } cases[] = {
      {"open.ini", server.Password, mine | perms::others_read, true,
       "may be read by other users; make it private (chmod 600)."},
      {"wrong.ini", "wrong password", mine, true, "Access denied"},
      {"missing.ini", server.Password, mine, false, "does not exist."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // Created inside the loop so each case counts its own messages from zero.
    RecordingMessages messages;
    const std::string file = (home_.Path() / c.Name).string();
    if (c.Write) WriteLogonFile(file, source_.Schema(), target_.Schema(), c.TargetPassword, c.Mode);
    EXPECT_FALSE(form_->LogonFromFile(file));
    EXPECT_FALSE(form_->LoggedOn());
    EXPECT_FALSE(Side(true).GetConnection().Connected());
    EXPECT_FALSE(Side(false).GetConnection().Connected());
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].Kind, "error");
    const std::string text = messages.shown[0].Text.toStdString();
    EXPECT_NE(text.find(file), std::string::npos) << text;
    EXPECT_NE(text.find(c.Says), std::string::npos) << text;
  }
}

// The start dialog setting is on, yet cancelling the logon must keep the start dialog from
// appearing.
TEST_F(MainFormTest, CancelledLogonAtStartLeavesOnlyLogonAndExitAndNoStartDialog) {
  TSettingsStore store;
  WriteShowStartDialog(store, true);
  int modalsSeen = 0;
  WhenModalOpens([&](QWidget* dialog) {
    ++modalsSeen;
    static_cast<QDialog*>(dialog)->reject();
  });
  form_->show();
  ASSERT_TRUE(WaitFor([&] { return modalsSeen == 1; }));
  // Anything opening after the cancelled logon would be a second modal window.
  WhenModalOpens(
      [&](QWidget* dialog) {
        ++modalsSeen;
        static_cast<QDialog*>(dialog)->reject();
      },
      1500);
  QTest::qWait(1600);
  EXPECT_EQ(modalsSeen, 1);
  EXPECT_FALSE(form_->LoggedOn());
  EXPECT_TRUE(form_->Action("actLogon")->isEnabled());
  EXPECT_TRUE(form_->Action("actExit")->isEnabled());
  // The factory records whether the start dialog appeared; it must not have.
  EXPECT_FALSE(form_->DialogFactory().StartDialogShown());
}

TEST_F(MainFormTest, ChoosingAnotherSchemaListsItsTablesUnderItsName) {
  LogOnBoth();
  auto* schemas = form_->findChild<QComboBox*>("cbbSourceSchema");
  // Moves the source side to the target's schema, so the source tree is expected to show u1 under
  // the target's name.
  schemas->setCurrentIndex(schemas->findText(QString::fromStdString(target_.Schema())));
  WaitUntilFilled();
  EXPECT_EQ(Tree(true).topLevelItem(0)->text(0), QString::fromStdString(target_.Schema()));
  EXPECT_EQ(ChildTexts(Folder(true, 0)), QStringList{"u1"});
  EXPECT_EQ(Side(true).GetDictionary().SelectedSchema, target_.Schema());

  // "Refresh" reads the chosen schema again: a table made meanwhile appears.
  target_.Connection().ExecSQL("CREATE TABLE u2 (id INT)");
  TreeItem(true, "Refresh")->trigger();
  WaitUntilFilled();
  EXPECT_EQ(ChildTexts(Folder(true, 0)), (QStringList{"u1", "u2"}));
}

// Before anything is selected, each side's data command only reports a message.
TEST_F(MainFormTest, TableCommandsFollowTheSelection) {
  RecordingMessages messages;
  LogOnBoth();
  form_->ViewSourceTableData();
  EXPECT_EQ(messages.Texts().last(), "Please select a source table or view.");
  form_->ViewTargetTableData();
  EXPECT_EQ(messages.Texts().last(), "Please select a target table or view.");

  // A view is a selected object but not a selected table, so table-only commands are disabled
  // while View Table Data stays enabled.
  Select(true, 1, "v1");
  EXPECT_EQ(form_->SourceView().GetSelectedObject(), "v1");
  EXPECT_EQ(form_->SourceView().GetSelectedTable(), "");
  EXPECT_FALSE(TreeItem(true, "Drop Table")->isEnabled());
  EXPECT_FALSE(TreeItem(true, "View Table Struct")->isEnabled());
  EXPECT_TRUE(TreeItem(true, "View Table Data")->isEnabled());
  // A view's data opens like a table's: an SQL window of the side running its select.
  source_.Connection().ExecSQL("INSERT INTO t1 VALUES (1), (2)");
  form_->ViewSourceTableData();
  ASSERT_EQ(form_->Pager().GetChildCount(), 1);
  QString caption = form_->findChild<QTabBar*>("pgcChild")->tabText(0);
  EXPECT_TRUE(caption.startsWith("Source MySQL: select * from")) << caption.toStdString();
  EXPECT_TRUE(caption.contains("v1"));
  // Assumes the only tab holds an SQL window.
  auto* window = static_cast<TSqlForm*>(form_->Pager().ChildOfTab(0));
  // The run and its fetch happen in the background: wait for the result's final count.
  EXPECT_TRUE(WaitFor([&] {
    return !window->Running() && window->StatusText().startsWith("2 record(s)");
  })) << window->StatusText().toStdString();

  Select(true, 0, "t2");
  EXPECT_EQ(form_->SourceView().GetSelectedTable(), "t2");
  EXPECT_TRUE(TreeItem(true, "Drop Table")->isEnabled());
  EXPECT_TRUE(TreeItem(true, "View Table Struct")->isEnabled());
}

// Each side numbers its own query windows, so the first source and first target windows are both
// number 1.
TEST_F(MainFormTest, QueryActionsOpenOneSqlWindowPerSideUnderTheSidesCaption) {
  LogOnBoth();
  form_->Action("actQuerySource")->trigger();
  form_->Action("actQueryTarget")->trigger();
  auto* tabs = form_->findChild<QTabBar*>("pgcChild");
  ASSERT_EQ(tabs->count(), 2);
  EXPECT_EQ(tabs->tabText(0), "Source MySQL: Query 1");
  EXPECT_EQ(tabs->tabText(1), "Target MySQL: Query 1");
  // A second window of a side is told apart by its number.
  form_->Action("actQuerySource")->trigger();
  ASSERT_EQ(tabs->count(), 3);
  EXPECT_EQ(tabs->tabText(2), "Source MySQL: Query 2");
  // Each window works on its own side: the target's sees only the target's table.
  auto* target = static_cast<TSqlForm*>(form_->Pager().ChildOfTab(1));
  // u1 exists only in the target schema, so a successful zero-row result shows the window runs on
  // the target's connection.
  target->SetSqlText("select * from u1");
  target->actRunSqlExecute();
  ASSERT_TRUE(WaitFor([&] { return !target->Running(); }));
  EXPECT_TRUE(target->StatusText().startsWith("0 record(s)")) << target->StatusText().toStdString();
  // Logoff also closes the SQL windows it opened.
  ASSERT_TRUE(form_->LogoffFlow());
  EXPECT_EQ(tabs->count(), 0);
}

// File > Open Sql of each side opens the file its chooser answers in a window of that side; a
// cancelled chooser opens nothing.
TEST_F(MainFormTest, OpenSqlCommandsOpenTheChosenFileOnTheirSide) {
  LogOnBoth();
  const std::string file = (home_.Path() / "chosen.sql").string();
  testing::WriteFileText(file, "select 'chosen'");
  auto* tabs = form_->findChild<QTabBar*>("pgcChild");
  for (const auto& [action, side] : {std::pair{"actOpenSourceSql", "Source MySQL: chosen.sql"},
                                     std::pair{"actOpenTargetSql", "Target MySQL: chosen.sql"}}) {
    SCOPED_TRACE(action);
    const int before = tabs->count();
    // The first answer is empty, so the first trigger behaves like a cancelled chooser and must
    // add no tab; the second answer is the file.
    QueuedFileDialogs files;
    files.answers = {QString(), QString::fromStdString(file)};
    form_->Action(action)->trigger();
    EXPECT_EQ(tabs->count(), before);
    form_->Action(action)->trigger();
    ASSERT_EQ(tabs->count(), before + 1);
    EXPECT_EQ(tabs->tabText(before), side);
    auto* window = static_cast<TSqlForm*>(form_->Pager().ChildOfTab(before));
    EXPECT_EQ(window->findChild<QPlainTextEdit*>("edtSql")->toPlainText(), "select 'chosen'");
    // Both triggers asked the chooser; only the second question is checked for kind, caption and
    // filter.
    ASSERT_EQ(files.asked.size(), 2u);
    EXPECT_EQ(files.asked[1].Kind, "open");
    EXPECT_EQ(files.asked[1].Question.Caption, form_->Action(action)->text());
    EXPECT_EQ(files.asked[1].Question.Filter, "Sql File (*.sql)");
  }
}

// File > Open Session of each kind hands the chosen file to its wizard (a file that does not
// exist is refused by name); a cancelled chooser opens nothing.
TEST_F(MainFormTest, OpenSessionCommandsOpenTheChosenFile) {
  LogOnBoth();
  for (const auto& [action, suffix] :
       {std::pair{"actOpenTableSession", "uld"}, std::pair{"actOpenQuerySession", "ulq"},
        std::pair{"actOpenAllTableSession", "ula"},
        std::pair{"actOpenSimilarTableSession", "uls"}}) {
    SCOPED_TRACE(action);
    // The file never exists, so the wizard's refusal message is what shows that the chosen path
    // reached it.
    const std::string file = (home_.Path() / "missing.").string() + suffix;
    RecordingMessages messages;
    QueuedFileDialogs files;
    files.answers = {QString(), QString::fromStdString(file)};
    form_->Action(action)->trigger();
    // A cancelled chooser opens nothing and shows no message.
    EXPECT_TRUE(messages.shown.empty());
    form_->Action(action)->trigger();
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_TRUE(messages.shown[0].Text.contains(QString::fromStdString(file)))
        << messages.shown[0].Text.toStdString();
    ASSERT_EQ(files.asked.size(), 2u);
    EXPECT_EQ(files.asked[1].Kind, "open");
    EXPECT_EQ(files.asked[1].Question.Caption, form_->Action(action)->text());
    // Each session kind asks for its own suffix: uld, ulq, ula or uls.
    EXPECT_EQ(files.asked[1].Question.DefaultSuffix, suffix);
  }
}

TEST_F(MainFormTest, DropTableAsksFirstAndCancelLeavesTheTable) {
  RecordingMessages messages;
  LogOnBoth();
  Select(true, 0, "t2");
  // The confirmation is answered No first and Yes on the second try.
  messages.confirmAnswers = {false};
  TreeItem(true, "Drop Table")->trigger();
  EXPECT_EQ(messages.shown.back().Text, "Drop table t2?");
  // Waits out any refresh the command may start before checking that t2 is still listed.
  WaitUntilFilled();
  EXPECT_EQ(ChildTexts(Folder(true, 0)), (QStringList{"t1", "t2"}));

  Select(true, 0, "t2");
  messages.confirmAnswers = {true};
  TreeItem(true, "Drop Table")->trigger();
  ASSERT_TRUE(WaitFor([&] { return ChildTexts(Folder(true, 0)) == QStringList{"t1"}; }));
  // Asks the server directly, so the check does not rely only on the tree.
  TQuery query(source_.Connection());
  query.Open("SHOW TABLES LIKE 't2'");
  EXPECT_FALSE(query.Next());
}

TEST_F(MainFormTest, LogoffClosesEveryChildEmptiesTheTreesAndDisablesTheCommands) {
  LogOnBoth();
  // Plain widgets are enough to fill the pager with tabs that logoff must close.
  form_->Pager().AddChild([] { return new QWidget; }, "Source MySQL: Query");
  form_->Pager().AddChild([] { return new QWidget; }, "Target MySQL: Query");
  auto* tabs = form_->findChild<QTabBar*>("pgcChild");
  // Shown because isVisible is false on a window that was never shown, which would make the later
  // visibility check mean nothing.
  form_->show();
  EXPECT_TRUE(tabs->isVisible());

  EXPECT_FALSE(form_->findChild<QLabel*>("lblServers")->text().isEmpty());
  ASSERT_TRUE(form_->LogoffFlow());
  EXPECT_TRUE(form_->findChild<QLabel*>("lblServers")->text().isEmpty());
  EXPECT_EQ(form_->Pager().GetChildCount(), 0);
  EXPECT_FALSE(tabs->isVisible());
  EXPECT_EQ(Tree(true).topLevelItemCount(), 0);
  EXPECT_EQ(Tree(false).topLevelItemCount(), 0);
  EXPECT_FALSE(form_->findChild<QComboBox*>("cbbSourceSchema")->isEnabled());
  EXPECT_EQ(form_->windowTitle(), "MysqlFerrox -- Not Logged On");
  EXPECT_TRUE(form_->Action("actLogon")->isEnabled());
  for (const char* name : kLoggedOnActions) EXPECT_FALSE(form_->Action(name)->isEnabled()) << name;
  for (QAction* item : form_->SourceView().MenuItems()) EXPECT_FALSE(item->isEnabled());
  EXPECT_FALSE(Side(true).GetConnection().Connected());
  EXPECT_FALSE(Side(false).GetConnection().Connected());
}

TEST_F(MainFormTest, StartDialogShowsOnceWhenTheSettingAsksAndListsRecentSessions) {
  TSettingsStore store;
  // Entries are added oldest first; the start dialog is expected to list the newest first.
  TMruList recent(store, std::string(kProductRegistryKey) + "\\TableSessions");
  recent.Add("/data/first.uld");
  recent.Add("/data/second.uld");

  WriteShowStartDialog(store, false);
  // The second callback receives the session type and file that the start dialog opens; here both
  // callbacks do nothing.
  TDialogFactory quiet({[](const std::string&) {}, [](const std::string&, const QString&) {}});
  // With the setting off, no dialog appears and the call returns false.
  EXPECT_FALSE(quiet.ShowStartDialogOnce(form_.get()));

  WriteShowStartDialog(store, true);
  std::string opened;
  QString openedFile;
  TDialogFactory factory({[](const std::string&) {},
                          [&](const std::string& type, const QString& file) {
                            opened = type;
                            openedFile = file;
                          }});
  QStringList menuEntries;
  bool notShowTicked = true;
  WhenModalOpens([&](QWidget* dialog) {
    auto& start = static_cast<TStartTaskDlg&>(*dialog);
    EXPECT_EQ(start.windowTitle(), "Start a task - MysqlFerrox");
    for (QAction* entry : start.RecentMenu(0).actions()) menuEntries << entry->text();
    auto* notShow = start.findChild<QCheckBox*>("chkNotShow");
    notShowTicked = notShow->isChecked();
    // Starts unticked; the stored value after the dialog closes shows the click was saved.
    notShow->click();  // ticking it turns the start dialog off for later runs
    // The last recent entry is the oldest file, /data/first.uld, opened as a table-to-table
    // session.
    start.RecentMenu(0).actions().last()->trigger();
  });
  EXPECT_TRUE(factory.ShowStartDialogOnce(form_.get()));
  EXPECT_FALSE(notShowTicked);
  EXPECT_EQ(menuEntries, (QStringList{"/data/second.uld", "/data/first.uld"}));
  EXPECT_EQ(opened, "TableToTable");
  EXPECT_EQ(openedFile, "/data/first.uld");
  EXPECT_EQ(store.ReadString(kProductRegistryKey, "NotShowLaunch").value_or(""), "-1");
  // A second call returns false once the dialog has been shown or its setting turned off.
  EXPECT_FALSE(factory.ShowStartDialogOnce(form_.get()));
}

TEST_F(MainFormTest, OpeningAQuerySessionShowsTheWizardOnItsSummaryPage) {
  LogOnBoth();
  const std::string file = (home_.Path() / "ids.ulq").string();
  // A query-to-table session file copying t1's ids into the target's u1.
  testing::WriteFileText(file,
                         "[Load]\nConvertType=QueryToTable\nSourceType=Query\n"
                         "DestType=Table\nSql=SELECT id FROM t1\nDestSchema=" +
                             target_.Schema() + "\nDestTable=u1\nLoadType=0\n");
  QString summaryText;
  QString query;
  // The summary page is modal: read it and cancel (or give up after a while, failing).
  auto* poll = new QTimer(form_.get());
  // After 30 seconds without a summary, any modal is closed so OpenSession returns and the empty
  // texts fail the checks.
  const QDeadlineTimer deadline(30000);
  QObject::connect(poll, &QTimer::timeout, [&, poll, deadline] {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal && modal->objectName() == "PreviewSummaryDlg") {
      poll->stop();
      summaryText = modal->findChild<QPlainTextEdit*>("memSummary")->toPlainText();
      // The SQL editor is searched for across all top-level windows; if several exist, the last
      // one found wins.
      for (QWidget* window : QApplication::topLevelWidgets()) {
        if (auto* editor = window->findChild<QPlainTextEdit*>("edtSql")) {
          query = editor->toPlainText();
        }
      }
      modal->findChild<QPushButton*>("btnCancel")->click();
    } else if (deadline.hasExpired()) {
      poll->stop();
      if (modal) modal->close();
    }
  });
  poll->start(50);
  // What File > Open Session and the start dialog's recent lists call with the chosen file.
  form_->OpenSession("QueryToTable", QString::fromStdString(file));
  // The summary says what the session copies, and from which file.
  EXPECT_EQ(summaryText.toStdString().rfind("From : SELECT id FROM t1\n", 0), 0)
      << summaryText.toStdString();
  EXPECT_NE(summaryText.toStdString().find("\nSession File : " + file), std::string::npos);
  EXPECT_EQ(query, "SELECT id FROM t1");
  TSettingsStore store;
  TMruList recent(store, std::string(kProductRegistryKey) + "\\QuerySessions");
  // Opening a session puts its file at the front of the query sessions recent list.
  EXPECT_EQ(recent.Items().front(), file);
}

TEST_F(MainFormTest, ShowLogShowsWhatTheDebugLogHolds) {
  // A unique line, so text logged earlier cannot satisfy the check.
  const std::string line = testing::UniqueName("debug_line");
  GetLogger().Debug(line);
  QAction* showLog = nullptr;
  // Found by caption among all the form's actions; if several match, the last one is used.
  for (QAction* action : form_->findChildren<QAction*>()) {
    if (action->text() == "Show Log") showLog = action;
  }
  ASSERT_NE(showLog, nullptr);
  QString title, shown;
  // The log dialog is modal, so it is read and closed from the handler; trigger returns once it
  // closes.
  WhenModalOpens([&](QWidget* dialog) {
    title = dialog->windowTitle();
    shown = dialog->findChild<QPlainTextEdit*>("memLog")->toPlainText();
    dialog->close();
  });
  showLog->trigger();
  EXPECT_EQ(title, "Log");
  EXPECT_TRUE(shown.contains(QString::fromStdString(line))) << shown.right(300).toStdString();
}

}  // namespace
}  // namespace ferrox

namespace ferrox {
namespace {

// The tree reads routines, triggers and events off the UI thread, each under its own folder;
// they are no data to open.
TEST_F(MainFormTest, RoutinesTriggersAndEventsShowUnderTheirOwnFolders) {
  // The event is created disabled, so it never runs during the test.
  auto& c = source_.Connection();
  c.ExecSQL("CREATE PROCEDURE p1() SELECT 1");
  c.ExecSQL("CREATE FUNCTION f1() RETURNS INT DETERMINISTIC RETURN 1");
  c.ExecSQL("CREATE TRIGGER tr1 BEFORE INSERT ON t1 FOR EACH ROW SET NEW.id = NEW.id");
  c.ExecSQL("CREATE EVENT e1 ON SCHEDULE EVERY 1 DAY DISABLE DO SELECT 1");
  LogOnBoth();
  EXPECT_EQ(ChildTexts(Tree(true).topLevelItem(0)),
            (QStringList{"Tables", "Views", "Routines", "Triggers", "Events"}));
  // Routines are labelled with their kind in brackets and triggers with their table.
  EXPECT_EQ(ChildTexts(Folder(true, 2)), (QStringList{"f1 (function)", "p1 (procedure)"}));
  EXPECT_EQ(ChildTexts(Folder(true, 3)), QStringList{"tr1 (t1)"});
  EXPECT_EQ(ChildTexts(Folder(true, 4)), QStringList{"e1"});
  // The target schema has no routines, so its Routines folder is empty.
  EXPECT_TRUE(ChildTexts(Folder(false, 2)).isEmpty());
  // A routine is neither an object with data nor a table, so both selection getters return an
  // empty string.
  Select(true, 2, "p1 (procedure)");
  EXPECT_EQ(form_->SourceView().GetSelectedObject(), "");
  EXPECT_EQ(form_->SourceView().GetSelectedTable(), "");
}

}  // namespace
}  // namespace ferrox
