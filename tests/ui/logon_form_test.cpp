// The logon forms against the test database server and the test sshd.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "logon/db_object_factory.h"
#include "dac/connection.h"
#include "db/db_dictionary.h"
#include "logon/db_logon.h"
#include "logon/known_hosts.h"
#include "logon/mysql_db_logon_option.h"
#include "logon/ssh_connection.h"
#include "logon/ssh_test_server.h"
#include "support/test_env.h"
#include "ui/mysql_logon_form.h"
#include "ui/source_target_logon_form.h"
#include "ui/support/gui_test_support.h"

namespace ferrox {
namespace {

using testing::GetTestServer;
using testing::RecordingMessages;
using testing::ScopedHome;
using testing::TestServer;
using testing::UniqueName;
using testing::WaitFor;

template <class T>
T& Control(const QWidget& form, const char* name) {
  T* control = form.findChild<T*>(name);
  if (!control) throw Error(std::string("no control ") + name);
  return *control;
}

QString Text(const QWidget& form, const char* name) {
  // A line edit's text is tried first, then a combo box's current text, and otherwise a label.
  // Control throws when none of the three exists.
  if (auto* edit = form.findChild<QLineEdit*>(name)) return edit->text();
  if (auto* combo = form.findChild<QComboBox*>(name)) return combo->currentText();
  return Control<QLabel>(form, name).text();
}

QColor StateColor(const QWidget& form) {
  // The connection state is shown by the text colour of the lblConnect label.
  return Control<QLabel>(form, "lblConnect").palette().color(QPalette::WindowText);
}

/// Presses the form's connect button and waits for the attempt to end; whether it connected.
bool ConnectAndWait(TDBLogonForm& form) {
  // The spy is made before the click, so even a finish signalled during the click itself is
  // counted.
  QSignalSpy finished(&form, &TDBLogonForm::ConnectFinished);
  Control<QPushButton>(form, "btnConnect").click();
  EXPECT_TRUE(WaitFor([&] { return finished.count() == 1; }));
  // The signal's first argument tells whether the attempt connected. A missing signal counts as
  // failure.
  return finished.count() == 1 && finished[0][0].toBool();
}

class LogonFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each test gets the shared test server, an admin connection with no default database, and a
    // schema of its own with a unique name, dropped in TearDown.
    db_ = GetTestServer();
    ASSERT_FALSE(db_.Host.empty());
    admin_.Connect(Params(db_.User, db_.Password, ""));
    schema_ = UniqueName("logonform");
    admin_.ExecSQL("CREATE DATABASE `" + schema_ + "`");
  }

  void TearDown() override {
    // The drop runs only if the admin connection exists, since SetUp may have stopped before
    // connecting.
    if (admin_.Connected()) admin_.ExecSQL("DROP DATABASE IF EXISTS `" + schema_ + "`");
  }

  TConnectionParams Params(const std::string& user, const std::string& password,
                           const std::string& database) const {
    TConnectionParams params;
    params.Server = db_.Host;
    params.Port = db_.Port;
    params.UserName = user;
    params.Password = password;
    params.Database = database;
    return params;
  }

  /// A MySQL form made by name for the logon handler, embedded as the two-sided dialog does.
  std::unique_ptr<TMysqlLogonForm> NewForm(TDBLogon& logon, const std::string& side = "Source") {
    // The factory returns the base form type. After the dynamic_cast succeeds, release hands the
    // object to a unique_ptr of the derived type, so only one owner deletes it.
    std::unique_ptr<TDBLogonForm> form = NewLogonForm("Mysql");
    auto* mysql = dynamic_cast<TMysqlLogonForm*>(form.get());
    EXPECT_NE(mysql, nullptr);
    form.release();
    std::unique_ptr<TMysqlLogonForm> result(mysql);
    // Multi-logon mode with a side name, as the two-sided dialog sets it. The side is the key
    // under which the last logon is kept.
    result->SetFormUseMode(TFormUseMode::fumMultiLogon);
    result->SetDBLogon(&logon, side);
    result->show();
    return result;
  }

  /// The MySQL page's fields for the test server.
  void Fill(QWidget& form, const std::string& user, const std::string& password,
            const std::string& database) const {
    // Sets the server, port, user, password and database, the fields a MySQL connect needs.
    Control<QLineEdit>(form, "edServer").setText(QString::fromStdString(db_.Host));
    Control<QSpinBox>(form, "edPort").setValue(db_.Port);
    Control<QLineEdit>(form, "edUsername").setText(QString::fromStdString(user));
    Control<QLineEdit>(form, "edPassword").setText(QString::fromStdString(password));
    Control<QComboBox>(form, "cbbDatabase").setEditText(QString::fromStdString(database));
  }

  ScopedHome home_;
  RecordingMessages messages_;
  TestServer db_;
  TConnection admin_;
  std::string schema_;
};

TEST_F(LogonFormTest, FirstLogonShowsTheDefaultsAndEveryInputIsNamed) {
  TDBLogon logon("Mysql");
  auto form = NewForm(logon);
  // A first logon with no history shows these defaults: root on localhost at port 3306, Unicode
  // on, SSH port 22, and an empty recent list.
  EXPECT_EQ(Text(*form, "edUsername"), "root");
  EXPECT_EQ(Text(*form, "edPassword"), "");
  EXPECT_EQ(Text(*form, "edServer"), "localhost");
  EXPECT_EQ(Text(*form, "cbbDatabase"), "");
  EXPECT_EQ(Control<QSpinBox>(*form, "edPort").value(), 3306);
  EXPECT_TRUE(Control<QCheckBox>(*form, "chkUseUnicode").isChecked());
  EXPECT_EQ(Control<QSpinBox>(*form, "seSSHPort").value(), 22);
  EXPECT_EQ(Control<QComboBox>(*form, "cbbRecentDatabases").count(), 0);
  EXPECT_EQ(Text(*form, "lblConnect"), "Not Connected.");
  for (const char* masked : {"edPassword", "edSSHPassword"}) {
    EXPECT_EQ(Control<QLineEdit>(*form, masked).echoMode(), QLineEdit::Password) << masked;
  }
  // Each line edit, spin box, combo box and check box must carry an accessible name.
  for (QWidget* input : form->findChildren<QWidget*>()) {
    // The editors inside combo and spin boxes are named through their box.
    const bool inner = qobject_cast<QComboBox*>(input->parent()) ||
                       qobject_cast<QAbstractSpinBox*>(input->parent());
    if (inner) continue;
    if (qobject_cast<QLineEdit*>(input) || qobject_cast<QSpinBox*>(input) ||
        qobject_cast<QComboBox*>(input) || qobject_cast<QCheckBox*>(input)) {
      EXPECT_FALSE(input->accessibleName().isEmpty()) << input->objectName().toStdString();
    }
  }
  // The SSH fields follow "Use SSH Tunneling".
  auto& useSSH = Control<QCheckBox>(*form, "chkUseSSH");
  // Checking off, on and off again shows the SSH fields follow the box in both directions.
  for (const bool on : {false, true, false}) {
    useSSH.setChecked(on);
    for (const char* field : {"edSSHHost", "seSSHPort", "edSSHUserName", "edSSHPassword"}) {
      EXPECT_EQ(Control<QWidget>(*form, field).isEnabled(), on) << field;
    }
  }
}

TEST_F(LogonFormTest, GoodPasswordConnectsAndSavesTheLogonAWrongOneSavesNothing) {
  TDBLogon logon("Mysql");
  auto form = NewForm(logon, "Dest");
  const TMysqlDBLogonOption history;

  Fill(*form, db_.User, "wrong password", schema_);
  // A direct connection with the same wrong password captures the server's own error text, which
  // the form must show unchanged.
  TConnection probe;
  const std::string serverMessage =
      testing::ErrorOf([&] { probe.Connect(Params(db_.User, "wrong password", schema_)); });
  EXPECT_FALSE(ConnectAndWait(*form));
  EXPECT_EQ(Text(*form, "lblConnect"), "Cannot Connect.");
  EXPECT_EQ(StateColor(*form), QColor(Qt::red));
  ASSERT_EQ(messages_.shown.size(), 1u);
  EXPECT_EQ(messages_.shown[0].Kind, "error");
  EXPECT_EQ(messages_.shown[0].Text.toStdString(), serverMessage);
  // A failed connect saves no logon to the history.
  EXPECT_TRUE(history.ListLogonNames().empty());

  Fill(*form, db_.User, db_.Password, schema_);
  EXPECT_TRUE(ConnectAndWait(*form));
  EXPECT_EQ(Text(*form, "lblConnect"), "Connected.");
  // Connected is shown in green, (0,128,0). Cannot Connect was red.
  EXPECT_EQ(StateColor(*form), QColor(0, 128, 0));
  EXPECT_EQ(messages_.shown.size(), 1u);
  EXPECT_EQ(logon.GetConnection().QueryScalar("SELECT DATABASE()"), schema_);
  const std::string name = logon.GetLogonName();
  // The good logon is saved once and becomes the last logon of the Dest side only.
  EXPECT_EQ(history.ListLogonNames(), std::vector<std::string>{name});
  EXPECT_EQ(history.ReadLastLogonName("Dest"), name);
  EXPECT_EQ(history.ReadLastLogonName("Source"), "");
}

TEST_F(LogonFormTest, EachSidePreselectsItsOwnLastLogon) {
  struct Saved {
    std::string Name, Database, Side;
  };
  // Three saved logons: the first with no side, the second last for Source, the third last for
  // Dest.
  const std::vector<Saved> saved = {{"u@h1:3306:first", "first", ""},
                                    {"u@h2:3306:second", "second", "Source"},
                                    {"u@h3:3306:third", "third", "Dest"}};
  for (const Saved& logon : saved) {
    TMysqlDBLogonOption option;
    option.Username = "u";
    option.Server = "h";
    option.Port = "3306";
    option.Database = logon.Database;
    option.SaveToRegistry(logon.Name);
    if (!logon.Side.empty()) option.WriteLastLogonName(logon.Name, logon.Side);
  }
  TDBObjectFactory source("Mysql"), target("Mysql");
  TSourceTargetLogonForm dialog(source, target);
  EXPECT_EQ(dialog.windowTitle(), "MysqlFerrox Logon");
  auto& pages = Control<QTabWidget>(dialog, "pgcDB");
  EXPECT_EQ(pages.tabText(0), "MySQL (Source)");
  EXPECT_EQ(pages.tabText(1), "MySQL (Target)");
  for (const auto& [form, expected] :
       {std::pair<TDBLogonForm*, const Saved*>{&dialog.SourceForm(), &saved[1]},
        {&dialog.TargetForm(), &saved[2]}}) {
    // Both sides list all three recent logons, but each preselects its own last one and fills in
    // its database.
    EXPECT_EQ(Control<QComboBox>(*form, "cbbRecentDatabases").count(), 3);
    EXPECT_EQ(Text(*form, "cbbRecentDatabases").toStdString(), expected->Name);
    EXPECT_EQ(Text(*form, "cbbDatabase").toStdString(), expected->Database);
  }
  // Choosing another recent logon shows it.
  Control<QComboBox>(dialog.SourceForm(), "cbbRecentDatabases")
      .setCurrentText(QString::fromStdString(saved[0].Name));
  // Picking another entry from the recent list loads its database into the form.
  EXPECT_EQ(Text(dialog.SourceForm(), "cbbDatabase"), "first");
}

TEST(DefaultDatabase, TakesTheFirstSchemaThatIsNotTheServersOwn) {
  const struct {
    std::vector<std::string> Schemas;
    std::string Expected;
  } cases[] = {
      {{"information_schema", "mysql", "performance_schema", "shop", "app"}, "shop"},
      {{"information_schema", "mysql", "performance_schema", "sys", "zoo"}, "zoo"},
      {{"information_schema", "performance_schema", "mysql"}, "information_schema"},
      {{}, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(DefaultDatabase(c.Schemas), c.Expected);
}

TEST_F(LogonFormTest, ConnectingWithoutADatabasePicksTheFirstUserSchema) {
  // A user who sees the server's own schemas and exactly one of the test's.
  const std::string user = UniqueName("lfuser");
  // The user can see the mysql schema through one granted table, plus this test's schema. The form
  // must pick the test schema and skip mysql.
  admin_.ExecSQL("CREATE USER '" + user + "'@'%' IDENTIFIED BY 'pw1'");
  admin_.ExecSQL("GRANT SELECT ON mysql.help_topic TO '" + user + "'@'%'");
  admin_.ExecSQL("GRANT ALL ON `" + schema_ + "`.* TO '" + user + "'@'%'");
  {
    TDBLogon logon("Mysql");
    auto form = NewForm(logon);
    Fill(*form, user, "pw1", "");
    EXPECT_TRUE(ConnectAndWait(*form));
    EXPECT_EQ(Text(*form, "cbbDatabase").toStdString(), schema_);
    EXPECT_EQ(logon.GetConnection().QueryScalar("SELECT DATABASE()"), schema_);
    EXPECT_EQ(TMysqlDBLogonOption().ReadLastLogonName("Source"), logon.GetLogonName());
    // The logon name saved for the side ends with ":" and the chosen schema.
    EXPECT_NE(logon.GetLogonName().find(":" + schema_), std::string::npos);
  }
  admin_.ExecSQL("DROP USER '" + user + "'@'%'");
}

TEST_F(LogonFormTest, SSHFieldsAreCheckedInOrderAndTheEmptyOneIsFocused) {
  const struct {
    const char* Host;
    const char* User;
    const char* Password;
    const char* Field;
    QString Message;
  } cases[] = {
      {"  ", "user", "pw", "edSSHHost", "Please input SSH Host Address."},
      {"host", "", "", "edSSHUserName", "Please input SSH Username."},
      {"host", "user", "", "edSSHPassword", "Please input SSH Password."},
  };
  TDBLogon logon("Mysql");
  auto form = NewForm(logon);
  // The form is activated so that focusWidget reports the field the form focused.
  form->activateWindow();
  Control<QCheckBox>(*form, "chkUseSSH").setChecked(true);
  auto& pages = Control<QTabWidget>(*form, "pgcLogon");
  QSignalSpy finished(form.get(), &TDBLogonForm::ConnectFinished);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Field);
    messages_.shown.clear();
    // The first page is brought back each time, so each pass checks that the form switches to the
    // SSH page itself.
    pages.setCurrentIndex(0);
    Control<QLineEdit>(*form, "edSSHHost").setText(c.Host);
    Control<QLineEdit>(*form, "edSSHUserName").setText(c.User);
    Control<QLineEdit>(*form, "edSSHPassword").setText(c.Password);
    Control<QPushButton>(*form, "btnConnect").click();
    ASSERT_EQ(messages_.shown.size(), 1u);
    EXPECT_EQ(messages_.shown[0].Text, c.Message);
    EXPECT_EQ(pages.currentWidget()->objectName(), "tsSSH");
    EXPECT_EQ(form->focusWidget(), &Control<QWidget>(*form, c.Field));
    EXPECT_FALSE(form->Busy());
    EXPECT_EQ(Text(*form, "lblConnect"), "Not Connected.");
  }
  // Every refusal happens before an attempt starts, so ConnectFinished never fires.
  EXPECT_EQ(finished.count(), 0);
}

TEST_F(LogonFormTest, UnknownServerKeyIsAskedCancelRefusesOkStoresAndIsNotAskedAgain) {
  const testing::SshServer ssh = testing::GetSshServer();
  ASSERT_FALSE(ssh.Host.empty());
  testing::LocalPortsLock portsLock;
  TDBLogon logon("Mysql");
  auto form = NewForm(logon);
  Fill(*form, db_.User, db_.Password, schema_);
  Control<QCheckBox>(*form, "chkUseSSH").setChecked(true);
  Control<QLineEdit>(*form, "edSSHHost").setText(QString::fromStdString(ssh.Host));
  Control<QSpinBox>(*form, "seSSHPort").setValue(ssh.Port);
  Control<QLineEdit>(*form, "edSSHUserName").setText(QString::fromStdString(ssh.User));
  Control<QLineEdit>(*form, "edSSHPassword").setText(QString::fromStdString(ssh.Password));
  const std::string keyName = TKnownHosts::EntryName(ssh.Host, ssh.Port);
  // True once the logon's key storage reports the test sshd's public host key as Trusted under its
  // entry name.
  const auto stored = [&] {
    return logon.GetSSHConnection()
               .KeyStorage()
               .Check(keyName, testing::ReadPublicKey(ssh.HostKeyFile))
               .State == TKnownHostState::Trusted;
  };

  // The first confirmation is refused. The attempt then fails with a confirm and an error message,
  // and no key is stored.
  messages_.confirmAnswers = {false};
  EXPECT_FALSE(ConnectAndWait(*form));
  EXPECT_EQ(Text(*form, "lblConnect"), "Cannot Connect.");
  ASSERT_EQ(messages_.shown.size(), 2u);
  EXPECT_EQ(messages_.shown[0].Kind, "confirm");
  EXPECT_TRUE(
      messages_.shown[0].Text.startsWith("The authenticity of server can not be verified."));
  EXPECT_EQ(messages_.shown[1].Kind, "error");
  EXPECT_TRUE(messages_.shown[1].Text.contains("was not accepted"));
  EXPECT_FALSE(stored());

  messages_.shown.clear();
  // Accepting stores the key and connects through the tunnel to the test schema.
  messages_.confirmAnswers = {true};
  EXPECT_TRUE(ConnectAndWait(*form));
  ASSERT_EQ(messages_.shown.size(), 1u);
  EXPECT_EQ(messages_.shown[0].Kind, "confirm");
  EXPECT_TRUE(stored());
  EXPECT_EQ(logon.GetConnection().QueryScalar("SELECT DATABASE()"), schema_);
  EXPECT_TRUE(logon.GetSSHConnection().Active());

  // After disconnecting, RefreshState resets the form, and the third connect asks nothing because
  // the key is now trusted.
  logon.Disconnect();
  form->RefreshState();
  messages_.shown.clear();
  EXPECT_TRUE(ConnectAndWait(*form));
  EXPECT_TRUE(messages_.shown.empty());
  logon.Disconnect();
}

TEST_F(LogonFormTest, OkWithOnlyTheTargetConnectedBringsTheSourcePageToFront) {
  TDBObjectFactory source("Mysql"), target("Mysql");
  TSourceTargetLogonForm dialog(source, target);
  dialog.show();
  auto& pages = Control<QTabWidget>(dialog, "pgcDB");
  Fill(dialog.TargetForm(), db_.User, db_.Password, schema_);
  ASSERT_TRUE(ConnectAndWait(dialog.TargetForm()));
  pages.setCurrentIndex(1);

  // Ok with only the target connected warns, brings the source page to the front and leaves the
  // dialog open.
  Control<QPushButton>(dialog, "btConnect").click();
  ASSERT_EQ(messages_.shown.size(), 1u);
  EXPECT_EQ(messages_.shown[0].Kind, "warning");
  EXPECT_EQ(messages_.shown[0].Text, "Please log on to source MySQL");
  EXPECT_EQ(pages.currentIndex(), 0);
  EXPECT_NE(dialog.result(), QDialog::Accepted);

  // With both sides connected, Ok closes it and the run reports success.
  Fill(dialog.SourceForm(), db_.User, db_.Password, schema_);
  ASSERT_TRUE(ConnectAndWait(dialog.SourceForm()));
  // Hidden first, because Execute shows it modally. The callback then presses Ok.
  dialog.hide();
  testing::WhenModalOpens(
      [](QWidget* shown) { Control<QPushButton>(*shown, "btConnect").click(); });
  EXPECT_TRUE(dialog.Execute());
  // Still one message: the successful Ok adds none.
  EXPECT_EQ(messages_.shown.size(), 1u);
}

TEST_F(LogonFormTest, DatabaseDropDownListsOnceWhileItsTextIsUnchanged) {
  TDBLogon logon("Mysql");
  auto form = NewForm(logon);
  auto& databases = Control<QComboBox>(*form, "cbbDatabase");
  // DatabasesListed fires after each listing, and its argument tells whether the listing worked.
  QSignalSpy listed(form.get(), &TMysqlLogonForm::DatabasesListed);
  const auto openAndWait = [&](int listings) {
    databases.showPopup();
    EXPECT_TRUE(WaitFor([&] { return listed.count() == listings; }));
    databases.hidePopup();
  };

  Fill(*form, db_.User, "wrong password", schema_);
  // With the wrong password, the listing fails and shows one error.
  openAndWait(1);
  EXPECT_FALSE(listed[0][0].toBool());
  ASSERT_EQ(messages_.shown.size(), 1u);
  EXPECT_EQ(messages_.shown[0].Kind, "error");

  Fill(*form, db_.User, db_.Password, schema_);
  openAndWait(2);
  EXPECT_TRUE(listed[1][0].toBool());
  // The listing contains the schema and keeps it selected, but it does not leave the logon
  // connected.
  EXPECT_GE(databases.findText(QString::fromStdString(schema_)), 0);
  EXPECT_EQ(databases.currentText().toStdString(), schema_);
  EXPECT_FALSE(logon.GetConnection().Connected());

  // Unchanged text: the list opens without asking the server.
  databases.showPopup();
  EXPECT_FALSE(form->Busy());
  databases.hidePopup();
  // Reopening with the text unchanged starts no listing, so the count stays at 2.
  EXPECT_EQ(listed.count(), 2);

  // A name the server does not have: listed again, and a schema of the user's chosen, never one
  // of the server's own.
  databases.setEditText("no such schema");
  // Changing the text makes the next popup list again. The selection then falls on a user schema,
  // never on a system one.
  openAndWait(3);
  EXPECT_FALSE(IsSystemSchema(databases.currentText().toStdString()))
      << databases.currentText().toStdString();
  EXPECT_EQ(messages_.shown.size(), 1u);
}

TEST_F(LogonFormTest, WindowStaysResponsiveWhileTheServerDoesNotAnswer) {
  // Accepts connections into its queue but never answers them; closing it resets them.
  auto silent = std::make_unique<testing::Listener>(0);
  ASSERT_NE(silent->Port(), 0);
  TDBLogon logon("Mysql");
  auto form = NewForm(logon);
  Fill(*form, db_.User, db_.Password, schema_);
  Control<QLineEdit>(*form, "edServer").setText("127.0.0.1");
  Control<QSpinBox>(*form, "edPort").setValue(silent->Port());
  std::thread closer([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    silent->Close();
  });

  int ticks = 0;
  QTimer timer;
  timer.setInterval(20);
  QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
  timer.start();
  QSignalSpy finished(form.get(), &TDBLogonForm::ConnectFinished);
  QElapsedTimer clock;
  clock.start();
  Control<QPushButton>(*form, "btnConnect").click();
  // The click returns within 500 ms because the attempt runs without blocking the window. The form
  // shows "Connecting ..." and reports Busy.
  EXPECT_LT(clock.elapsed(), 500);
  EXPECT_EQ(Text(*form, "lblConnect"), "Connecting ...");
  EXPECT_TRUE(form->Busy());
  EXPECT_TRUE(WaitFor([&] { return finished.count() == 1; }));
  closer.join();
  // The event loop ran throughout: at least half the ticks of the 1.5 seconds came.
  EXPECT_GE(ticks, 35);
  EXPECT_FALSE(finished[0][0].toBool());
  EXPECT_EQ(Text(*form, "lblConnect"), "Cannot Connect.");
  ASSERT_EQ(messages_.shown.size(), 1u);
  EXPECT_EQ(messages_.shown[0].Kind, "error");
}

TEST_F(LogonFormTest, DropDownAfterConnectingListsOnTheOpenConnection) {
  TDBLogon logon("Mysql");
  auto form = NewForm(logon);
  Fill(*form, db_.User, db_.Password, schema_);
  ASSERT_TRUE(ConnectAndWait(*form));
  // The server thread id identifies the session, so an unchanged id shows the listing reused it.
  const unsigned long session = logon.GetConnection().ThreadId();
  auto& databases = Control<QComboBox>(*form, "cbbDatabase");
  QSignalSpy listed(form.get(), &TMysqlLogonForm::DatabasesListed);

  databases.showPopup();
  ASSERT_TRUE(WaitFor([&] { return listed.count() == 1; }));
  databases.hidePopup();
  EXPECT_TRUE(listed[0][0].toBool());
  EXPECT_GE(databases.findText(QString::fromStdString(schema_)), 0);
  EXPECT_EQ(databases.currentText().toStdString(), schema_);
  // Still logged on, on the very session that was opened by Connect.
  EXPECT_EQ(Text(*form, "lblConnect"), "Connected.");
  EXPECT_TRUE(form->IsConnected());
  EXPECT_EQ(logon.GetConnection().ThreadId(), session);
  EXPECT_EQ(logon.GetConnection().QueryScalar("SELECT DATABASE()"), schema_);
  EXPECT_TRUE(messages_.shown.empty()) << messages_.Texts().join("|").toStdString();
}

TEST_F(LogonFormTest, OkMakesTheConnectionUseTheDatabaseTypedAfterConnecting) {
  const std::string other = schema_ + "_b";
  const std::string missing = UniqueName("nosuchdb");
  const std::string user = UniqueName("lfuse");
  admin_.ExecSQL("CREATE DATABASE `" + other + "`");
  admin_.ExecSQL("CREATE USER '" + user + "'@'%' IDENTIFIED BY 'pw2'");
  admin_.ExecSQL("GRANT ALL ON `" + schema_ + "`.* TO '" + user + "'@'%'");
  const struct {
    // Cases: a database the admin can use, one that does not exist, and one the limited user has
    // no right to.
    std::string User, Password, Typed;
    const char* Refusal;  // in the error shown; nullptr when Ok closes the dialog
  } cases[] = {
      {db_.User, db_.Password, other, nullptr},
      {db_.User, db_.Password, missing, "Unknown database"},
      {user, "pw2", other, "Access denied"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.User + " " + c.Typed);
    messages_.shown.clear();
    TDBObjectFactory source("Mysql"), target("Mysql");
    TSourceTargetLogonForm dialog(source, target);
    dialog.show();
    Fill(dialog.SourceForm(), c.User, c.Password, schema_);
    Fill(dialog.TargetForm(), db_.User, db_.Password, schema_);
    ASSERT_TRUE(ConnectAndWait(dialog.SourceForm()));
    ASSERT_TRUE(ConnectAndWait(dialog.TargetForm()));
    // The target page is put in front, so a refusal must be seen bringing the source page back.
    Control<QTabWidget>(dialog, "pgcDB").setCurrentIndex(1);
    // The database is typed after connecting, so Ok has to switch the open connection to it.
    Control<QComboBox>(dialog.SourceForm(), "cbbDatabase")
        .setEditText(QString::fromStdString(c.Typed));

    Control<QPushButton>(dialog, "btConnect").click();
    TConnection& connection = source.GetConnection();
    ASSERT_TRUE(connection.Connected());
    if (!c.Refusal) {
      EXPECT_EQ(dialog.result(), QDialog::Accepted);
      EXPECT_TRUE(messages_.shown.empty()) << messages_.Texts().join("|").toStdString();
      EXPECT_EQ(connection.QueryScalar("SELECT DATABASE()"), c.Typed);
      EXPECT_EQ(connection.Params().Database, c.Typed);
      // The history keeps the logon as it is used now.
      EXPECT_EQ(TMysqlDBLogonOption().ReadLastLogonName("Source"),
                source.GetLogon().GetLogonName());
      EXPECT_NE(source.GetLogon().GetLogonName().find(":" + c.Typed), std::string::npos);
      continue;
    }
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(Control<QTabWidget>(dialog, "pgcDB").currentIndex(), 0);
    ASSERT_EQ(messages_.shown.size(), 1u);
    EXPECT_EQ(messages_.shown[0].Kind, "error");
    const std::string text = messages_.shown[0].Text.toStdString();
    // rfind from position 0 is a prefix test: the error must begin with the database name and the
    // server's reason.
    EXPECT_EQ(text.rfind("Cannot use the database '" + c.Typed + "': ", 0), 0u) << text;
    EXPECT_NE(text.find(c.Refusal), std::string::npos) << text;
    // On refusal the connection keeps the schema it had, and the form stays connected.
    EXPECT_EQ(connection.QueryScalar("SELECT DATABASE()"), schema_);
    EXPECT_TRUE(dialog.SourceForm().IsConnected());
  }
  admin_.ExecSQL("DROP USER '" + user + "'@'%'");
  admin_.ExecSQL("DROP DATABASE `" + other + "`");
}

/// Fills the form for a server that accepts connections but never answers them.
void AimAtSilentServer(QWidget& form, const testing::Listener& silent) {
  Control<QLineEdit>(form, "edServer").setText("127.0.0.1");
  Control<QSpinBox>(form, "edPort").setValue(silent.Port());
}

TEST_F(LogonFormTest, StopEndsAHangingConnectAtOnceWithoutAMessage) {
  testing::Listener silent(0);
  ASSERT_NE(silent.Port(), 0);
  TDBLogon logon("Mysql");
  auto form = NewForm(logon);
  Fill(*form, db_.User, db_.Password, schema_);
  AimAtSilentServer(*form, silent);
  auto& button = Control<QPushButton>(*form, "btnConnect");
  QSignalSpy finished(form.get(), &TDBLogonForm::ConnectFinished);

  button.click();
  EXPECT_TRUE(form->Busy());
  EXPECT_EQ(button.text(), "Stop");
  EXPECT_TRUE(button.isEnabled());
  // Waiting 300 ms on a condition that is never true keeps events flowing while the attempt gets
  // under way.
  WaitFor([] { return false; }, 300);
  QElapsedTimer clock;
  clock.start();
  // While busy, the button reads "Stop". Pressing it ends the attempt well within 3 seconds, shows
  // no message and leaves nothing connected.
  button.click();
  ASSERT_TRUE(WaitFor([&] { return finished.count() == 1; }, 3000));
  EXPECT_LT(clock.elapsed(), 3000);
  EXPECT_FALSE(finished[0][0].toBool());
  EXPECT_FALSE(form->Busy());
  EXPECT_EQ(Text(*form, "lblConnect"), "Not Connected.");
  EXPECT_EQ(button.text(), "Connect");
  EXPECT_FALSE(logon.GetConnection().Connected());
  EXPECT_TRUE(messages_.shown.empty()) << messages_.Texts().join("|").toStdString();

  // The form connects as usual afterwards.
  Fill(*form, db_.User, db_.Password, schema_);
  EXPECT_TRUE(ConnectAndWait(*form));
  EXPECT_EQ(logon.GetConnection().QueryScalar("SELECT DATABASE()"), schema_);
  EXPECT_TRUE(messages_.shown.empty());
}

TEST_F(LogonFormTest, CancelDuringAHangingConnectIsSilentAndLeavesNoConnection) {
  testing::Listener silent(0);
  ASSERT_NE(silent.Port(), 0);
  TDBObjectFactory source("Mysql"), target("Mysql");
  TSourceTargetLogonForm dialog(source, target);
  dialog.show();
  Fill(dialog.SourceForm(), db_.User, db_.Password, schema_);
  AimAtSilentServer(dialog.SourceForm(), silent);
  Control<QPushButton>(dialog.SourceForm(), "btnConnect").click();
  ASSERT_TRUE(dialog.SourceForm().Busy());
  WaitFor([] { return false; }, 300);

  // Cancel closes the dialog at once and leaves it not accepted. The form then stops being busy
  // within 3 seconds.
  Control<QPushButton>(dialog, "btCancel").click();
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_NE(dialog.result(), QDialog::Accepted);
  EXPECT_TRUE(WaitFor([&] { return !dialog.SourceForm().Busy(); }, 3000));
  // Time for a late answer of the attempt to show up, had it been kept.
  WaitFor([] { return false; }, 1000);
  EXPECT_TRUE(messages_.shown.empty()) << messages_.Texts().join("|").toStdString();
  EXPECT_FALSE(source.GetConnection().Connected());
  EXPECT_FALSE(dialog.SourceForm().IsConnected());

  // Opened again, the dialog logs on normally.
  dialog.show();
  Fill(dialog.SourceForm(), db_.User, db_.Password, schema_);
  EXPECT_TRUE(ConnectAndWait(dialog.SourceForm()));
  EXPECT_EQ(source.GetConnection().QueryScalar("SELECT DATABASE()"), schema_);
}

// Derives only from TObject, so it can be created by name but is not a logon form.
class TNotALogonForm : public TObject {};

TEST(NewLogonForm, CreatesTheFormOfATypeByNameAndRefusesAnyOtherClass) {
  // "MySQL" gives the same form class that "Mysql" gives elsewhere in these tests.
  EXPECT_EQ(NewLogonForm("MySQL")->ClassName(), "TMysqlLogonForm");
  // The factory creates the object registered under this name. Since it is not a TDBLogonForm, the
  // cast error names its real type.
  TRttiUtil::RegisterComponentCreator("UFooLogonForm.TFooLogonForm", [](TObject*) {
    return std::unique_ptr<TObject>(std::make_unique<TNotALogonForm>());
  });
  EXPECT_EQ(testing::ErrorOf([] { NewLogonForm("Foo"); }),
            "Cast Error: TComponent to TDBLogonForm, Real type: TNotALogonForm");
}

// Each "..." of the SSL page puts the chosen PEM file in its field.
TEST_F(LogonFormTest, SslFileButtonsPutTheChosenFileInTheirFields) {
  TDBLogon logon("Mysql");
  auto form = NewForm(logon);
  // VERIFY_CA enables all the SSL fields and their buttons, so each button can be pressed.
  Control<QComboBox>(*form, "cbbSslMode").setCurrentText("VERIFY_CA");
  const QString filter = "PEM files (*.pem *.crt *.key);;All files (*)";
  const struct {
    const char* Button;
    const char* Field;
    const char* Caption;
  } cases[] = {{"btnSslCa", "edSslCa", "CA File"},
               {"btnSslCert", "edSslCert", "Client Certificate"},
               {"btnSslKey", "edSslKey", "Client Key"}};
  for (const auto& c : cases) {
    // Each field starts with an old path, and CheckFileButton is given the expected caption,
    // filter and new path for that button.
    Control<QLineEdit>(*form, c.Field).setText("/etc/old/" + QString(c.Field) + ".pem");
    testing::CheckFileButton(*form, c.Button, c.Field, "open",
                             {.Caption = c.Caption, .Filter = filter},
                             "/etc/new/" + QString(c.Field) + ".pem");
  }
}

TEST_F(LogonFormTest, SslPageConnectsToTheTlsServerAndTheHistoryKeepsItsSettings) {
  const TestServer tls = GetTestServer("mariadb-tls");
  TDBLogon logon("Mysql");
  auto form = NewForm(logon);
  auto& mode = Control<QComboBox>(*form, "cbbSslMode");
  auto& ca = Control<QLineEdit>(*form, "edSslCa");
  // The fields follow the mode: no CA without a check, nothing at all when disabled.
  EXPECT_EQ(mode.currentText(), "PREFERRED");
  EXPECT_FALSE(ca.isEnabled());
  EXPECT_TRUE(Control<QLineEdit>(*form, "edSslKey").isEnabled());
  mode.setCurrentText("DISABLED");
  EXPECT_FALSE(Control<QLineEdit>(*form, "edSslKey").isEnabled());
  EXPECT_FALSE(Control<QPushButton>(*form, "btnSslCert").isEnabled());

  Control<QLineEdit>(*form, "edServer").setText("localhost");
  Control<QSpinBox>(*form, "edPort").setValue(tls.Port);
  Control<QLineEdit>(*form, "edUsername").setText(QString::fromStdString(tls.User));
  Control<QLineEdit>(*form, "edPassword").setText(QString::fromStdString(tls.Password));
  Control<QComboBox>(*form, "cbbDatabase").setEditText("mysql");
  mode.setCurrentText("VERIFY_IDENTITY");
  EXPECT_TRUE(ca.isEnabled());
  // A verifying mode without its CA file is refused before anything is sent, on its page.
  Control<QPushButton>(*form, "btnConnect").click();
  EXPECT_FALSE(logon.GetConnection().Connected());
  ASSERT_EQ(messages_.shown.size(), 1u);
  EXPECT_EQ(Control<QTabWidget>(*form, "pgcLogon").currentWidget()->objectName(), "tsSSL");
  EXPECT_TRUE(messages_.shown[0].Text.contains("CA file")) << messages_.shown[0].Text.toStdString();

  ca.setText(QString::fromStdString(tls.TlsCa));
  ASSERT_TRUE(ConnectAndWait(*form))
      << (messages_.shown.empty() ? "" : messages_.shown.back().Text.toStdString());
  // A non-empty cipher shows the session really uses TLS.
  EXPECT_FALSE(logon.GetConnection().TlsCipher().empty());

  const std::string saved = logon.GetLogonName();
  TMysqlDBLogonOption history;
  // The saved history for this logon keeps the SSL mode and the CA path.
  history.LoadFromRegistry(saved);
  EXPECT_EQ(history.SslMode, "VERIFY_IDENTITY");
  EXPECT_EQ(history.SslCa, tls.TlsCa);

  // Opened again, the form shows the saved TLS settings.
  TDBLogon again("Mysql");
  // A new form with no changes loads the last logon, so its SSL fields come back as saved.
  auto reopened = NewForm(again);
  EXPECT_EQ(Text(*reopened, "cbbSslMode"), "VERIFY_IDENTITY");
  EXPECT_EQ(Text(*reopened, "edSslCa").toStdString(), tls.TlsCa);
}

}  // namespace
}  // namespace ferrox
