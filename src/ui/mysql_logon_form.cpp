/*
 * A MySQL logon page built on TDBLogonForm. Three tabs gather server, SSH-tunnel and TLS settings,
 * and ShowOption and ReadOption move these between the widgets and a TMysqlDBLogonOption. InitForm
 * fills the recent-logon list and loads the last logon used for the form's side, or shows defaults
 * when the history is empty. A connection opened without a database is reopened on the first user
 * schema. The database combo's drop-down lists schemas in the background, over the open connection
 * or a short-lived one, and ApplyFields switches schema on a live connection.
 */
#include "ui/mysql_logon_form.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <charconv>
#include <memory>

#include "base/text.h"
#include "dac/connection.h"
#include "dac/tls_settings.h"
#include "db/db_dictionary.h"
#include "logon/db_logon.h"
#include "logon/db_object_factory.h"
#include "logon/mysql_db_logon_option.h"
#include "ui/background_task.h"
#include "ui/file_dialogs.h"
#include "ui/message_box.h"

namespace ferrox {
namespace {

// Upper bound of both port spin boxes, the largest TCP port number.
constexpr int kMaxPort = 65535;
constexpr int kDefaultSSHPort = 22;

/// The caption as the field's label (its buddy) and as its accessible name.
void AddField(QFormLayout* layout, const QString& caption, QWidget* field) {
  auto* label = new QLabel(caption);
  label->setBuddy(field);
  field->setAccessibleName(caption);
  layout->addRow(label, field);
}

QCheckBox* NewCheckBox(const char* name, const QString& caption) {
  auto* box = new QCheckBox(caption);
  box->setObjectName(name);
  box->setAccessibleName(caption);
  return box;
}

QLineEdit* NewEdit(const char* name, bool masked = false) {
  auto* edit = new QLineEdit;
  edit->setObjectName(name);
  if (masked) {
    edit->setEchoMode(QLineEdit::Password);
    edit->setStyleSheet("lineedit-password-character: 42");
  }
  return edit;
}

QSpinBox* NewPortEdit(const char* name, int value) {
  auto* edit = new QSpinBox;
  edit->setObjectName(name);
  edit->setRange(0, kMaxPort);
  edit->setValue(value);
  return edit;
}

/// A port kept as decimal text; the conversion fails as a number conversion does.
int PortNumber(const std::string& text) {
  int value = 0;
  const char* end = text.data() + text.size();
  const auto [at, error] = std::from_chars(text.data(), end, value);
  // Text such as "3306" gives 3306. "", " 3306", "+3306", "3306x" and a value beyond int all
  // throw.
  if (text.empty() || error != std::errc() || at != end) {
    throw Error("'" + text + "' is not a valid integer value");
  }
  return value;
}

QString Q(const std::string& text) { return QString::fromStdString(text); }

std::string S(const QString& text) { return text.toStdString(); }

}  // namespace

// The first schema that IsSystemSchema rejects wins, in list order. For {A, B, C} where only A is
// a system schema, B is returned. When every schema is a system one, the first is returned; an
// empty list gives "".
std::string DefaultDatabase(const std::vector<std::string>& schemas) {
  const auto user = std::find_if_not(schemas.begin(), schemas.end(), IsSystemSchema);
  if (user != schemas.end()) return *user;
  return schemas.empty() ? "" : schemas.front();
}

TMysqlLogonForm::TMysqlLogonForm(QWidget* parent) : TDBLogonForm(parent) {
  setObjectName("MysqlLogonForm");
  BuildControls();
  resize(394, 373);
}

// Calls WaitForWork before the members are destroyed, since the listing task's callbacks capture
// this.
TMysqlLogonForm::~TMysqlLogonForm() { WaitForWork(); }

void TMysqlLogonForm::BuildControls() {
  auto* layout = new QVBoxLayout(this);

  auto* recent = new QFormLayout;
  cbbRecentDatabases_ = new QComboBox;
  cbbRecentDatabases_->setObjectName("cbbRecentDatabases");
  AddField(recent, "Recent Databases", cbbRecentDatabases_);
  layout->addLayout(recent);

  pgcLogon_ = new QTabWidget;
  pgcLogon_->setObjectName("pgcLogon");
  layout->addWidget(pgcLogon_, 1);

  auto* mysqlPage = new QWidget;
  mysqlPage->setObjectName("tsMySQL");
  auto* mysql = new QFormLayout(mysqlPage);
  edServer_ = NewEdit("edServer");
  edServer_->setText("localhost");
  AddField(mysql, "MySQL Host Address", edServer_);
  edPort_ = NewPortEdit("edPort", TMysqlDBLogonOption::kDefaultPort);
  // Without spin buttons the port looks like a plain number field; the range still holds it within
  // 0 to 65535.
  edPort_->setButtonSymbols(QAbstractSpinBox::NoButtons);
  AddField(mysql, "Port", edPort_);
  edUsername_ = NewEdit("edUsername");
  AddField(mysql, "Username", edUsername_);
  edPassword_ = NewEdit("edPassword", true);
  AddField(mysql, "Password", edPassword_);
  chkSavePassword_ = NewCheckBox("chkSavePassword", "Save Password");
  mysql->addRow(QString(), chkSavePassword_);
  // Editable so any schema name can be typed. NoInsert keeps typed text out of the item list,
  // which only FinishListing fills.
  cbbDatabase_ = new TDropDownComboBox;
  cbbDatabase_->setObjectName("cbbDatabase");
  cbbDatabase_->setEditable(true);
  cbbDatabase_->setInsertPolicy(QComboBox::NoInsert);
  AddField(mysql, "Database", cbbDatabase_);
  chkUseUnicode_ = NewCheckBox("chkUseUnicode", "Use Unicode");
  chkUseUnicode_->setChecked(true);
  mysql->addRow(QString(), chkUseUnicode_);
  pgcLogon_->addTab(mysqlPage, "MySQL");

  tsSSH_ = new QWidget;
  tsSSH_->setObjectName("tsSSH");
  auto* ssh = new QFormLayout(tsSSH_);
  chkUseSSH_ = NewCheckBox("chkUseSSH", "Use SSH Tunneling");
  ssh->addRow(chkUseSSH_);
  edSSHHost_ = NewEdit("edSSHHost");
  AddField(ssh, "SSH Host Address", edSSHHost_);
  seSSHPort_ = NewPortEdit("seSSHPort", kDefaultSSHPort);
  AddField(ssh, "SSH Port", seSSHPort_);
  edSSHUserName_ = NewEdit("edSSHUserName");
  AddField(ssh, "User name", edSSHUserName_);
  edSSHPassword_ = NewEdit("edSSHPassword", true);
  AddField(ssh, "Password", edSSHPassword_);
  chkSSHSavePassword_ = NewCheckBox("chkSSHSavePassword", "Save Password");
  ssh->addRow(QString(), chkSSHSavePassword_);
  pgcLogon_->addTab(tsSSH_, "SSH");
  pgcLogon_->addTab(BuildSslPage(), "SSL");

  auto* buttons = new QHBoxLayout;
  auto* help = new QPushButton("Help");
  help->setObjectName("btnHelp");
  buttons->addWidget(help);
  auto* state = new QLabel("Not Connected");
  state->setObjectName("lblConnect");
  state->setWordWrap(true);
  buttons->addWidget(state, 1);
  auto* connectButton = new QPushButton("Connect");
  connectButton->setObjectName("btnConnect");
  connectButton->setDefault(true);
  buttons->addWidget(connectButton);
  layout->addLayout(buttons);

  // Picking a recent entry loads it into the fields. InitForm rebuilds this combo under a signal
  // blocker, so this handler does not fire then.
  connect(cbbRecentDatabases_, &QComboBox::currentIndexChanged, this, [this](int index) {
    if (index >= 0) LoadLogon(S(cbbRecentDatabases_->itemText(index)));
  });
  // The combo reports a drop-down request before showing its list, so ListDatabases can fetch the
  // names first or reuse the last fetch.
  connect(cbbDatabase_, &TDropDownComboBox::DropDownRequested, this,
          &TMysqlLogonForm::ListDatabases);
  connect(chkUseSSH_, &QCheckBox::toggled, this, &TMysqlLogonForm::UpdateSSHFields);
  // Called once so the SSH fields start disabled, matching the unchecked box.
  UpdateSSHFields();
}

QWidget* TMysqlLogonForm::BuildSslPage() {
  auto* page = new QWidget;
  page->setObjectName("tsSSL");
  auto* form = new QFormLayout(page);
  cbbSslMode_ = new QComboBox;
  cbbSslMode_->setObjectName("cbbSslMode");
  // The combo index is treated as the TSslMode value (SelectedSslMode casts it, ShowOption sets
  // it), so the items must stay in the order SslModeNames gives.
  for (int i = 0; i < kSslModeCount; ++i) cbbSslMode_->addItem(SslModeNames()[i]);
  cbbSslMode_->setCurrentText(Q(SslModeName(TSslMode::Preferred)));
  AddField(form, "SSL Mode", cbbSslMode_);
  // Builds a labelled row of an edit plus a "..." button for one PEM file and stores both widgets
  // through the reference parameters. The button's handler gets the edit pointer itself, copied
  // into target.
  const auto fileRow = [this, form](const char* editName, const char* buttonName,
                                    const QString& caption, QLineEdit*& edit,
                                    QPushButton*& button) {
    edit = NewEdit(editName);
    button = new QPushButton("...");
    button->setObjectName(buttonName);
    button->setAccessibleName("Choose " + caption);
    button->setFixedWidth(button->fontMetrics().horizontalAdvance("....") + 16);
    auto* row = new QHBoxLayout;
    row->addWidget(edit, 1);
    row->addWidget(button);
    auto* label = new QLabel(caption);
    label->setBuddy(edit);
    edit->setAccessibleName(caption);
    form->addRow(label, row);
    QLineEdit* target = edit;
    connect(button, &QPushButton::clicked, this, [this, target] { ChooseSslFile(target); });
  };
  fileRow("edSslCa", "btnSslCa", "CA File", edSslCa_, btnSslCa_);
  fileRow("edSslCert", "btnSslCert", "Client Certificate", edSslCert_, btnSslCert_);
  fileRow("edSslKey", "btnSslKey", "Client Key", edSslKey_, btnSslKey_);
  edSslCipher_ = NewEdit("edSslCipher");
  edSslCipher_->setPlaceholderText("the library's default");
  AddField(form, "Cipher", edSslCipher_);
  auto* note = new QLabel(
      "PREFERRED encrypts when the server offers TLS. REQUIRED refuses a server without it. "
      "VERIFY_CA also checks the server's certificate against the CA file, VERIFY_IDENTITY "
      "its host name as well.");
  note->setObjectName("lblSslNote");
  note->setWordWrap(true);
  form->addRow(note);
  connect(cbbSslMode_, &QComboBox::currentIndexChanged, this, &TMysqlLogonForm::UpdateSslFields);
  UpdateSslFields();
  return page;
}

TSslMode TMysqlLogonForm::SelectedSslMode() const {
  // A combo with no selection reports -1, which is clamped to 0, the first mode.
  return static_cast<TSslMode>(std::max(0, cbbSslMode_->currentIndex()));
}

// The CA file is enabled only for VerifyCa and the modes after it in the enum. Certificate, key
// and cipher are enabled for every mode but Disabled. ReadOption drops the values of the fields
// disabled here.
void TMysqlLogonForm::UpdateSslFields() {
  const TSslMode mode = SelectedSslMode();
  const bool on = mode != TSslMode::Disabled;
  const bool verifies = mode >= TSslMode::VerifyCa;
  edSslCa_->setEnabled(verifies);
  btnSslCa_->setEnabled(verifies);
  for (QWidget* field : {static_cast<QWidget*>(edSslCert_), static_cast<QWidget*>(btnSslCert_),
                         static_cast<QWidget*>(edSslKey_), static_cast<QWidget*>(btnSslKey_),
                         static_cast<QWidget*>(edSslCipher_)}) {
    field->setEnabled(on);
  }
}

// A cancelled dialog gives an empty name and leaves the field as it was. The edit's accessible
// name serves as the dialog caption.
void TMysqlLogonForm::ChooseSslFile(QLineEdit* field) {
  const QString chosen =
      FileDialogs().OpenFileName(this, {.Caption = field->accessibleName(),
                                        .StartPath = field->text(),
                                        .Filter = "PEM files (*.pem *.crt *.key);;All files (*)"});
  if (!chosen.isEmpty()) field->setText(chosen);
}

void TMysqlLogonForm::UpdateSSHFields() {
  const bool on = chkUseSSH_->isChecked();
  for (QWidget* field :
       {static_cast<QWidget*>(edSSHHost_), static_cast<QWidget*>(seSSHPort_),
        static_cast<QWidget*>(edSSHUserName_), static_cast<QWidget*>(edSSHPassword_)}) {
    field->setEnabled(on);
  }
}

void TMysqlLogonForm::InitForm() {
  TDBLogonOption& option = DBLogonOption();
  const std::vector<std::string> names = option.ListLogonNames();
  // Cleared so the next drop-down fetches the schema list again instead of reusing one from an
  // earlier logon.
  listedText_.reset();
  {
    const QSignalBlocker blocker(cbbRecentDatabases_);
    cbbRecentDatabases_->clear();
    for (const std::string& name : names) cbbRecentDatabases_->addItem(Q(name));
  }
  if (names.empty()) {
    ShowDefaults();
    return;
  }
  // The last logon of this side is preselected; a name missing from the history falls back to the
  // first entry. With history {a, b, c}, last "b" selects index 1 and last "z" selects index 0.
  const std::string last = option.ReadLastLogonName(Side());
  const auto found = std::find(names.begin(), names.end(), last);
  const int index = found == names.end() ? 0 : static_cast<int>(found - names.begin());
  {
    const QSignalBlocker blocker(cbbRecentDatabases_);
    cbbRecentDatabases_->setCurrentIndex(index);
  }
  // Loaded explicitly because the index was set while signals were blocked.
  LoadLogon(names[index]);
}

void TMysqlLogonForm::LoadLogon(const std::string& logonName) {
  // One damaged history entry must not keep the form from opening: it is reported and the
  // fields keep what they hold.
  try {
    TDBLogonOption& option = DBLogonOption();
    option.LoadFromRegistry(logonName);
    ShowOption(option);
  } catch (const std::exception& error) {
    Messages().Error(this, kProductTitle, Q(error.what()));
  }
}

// Values for a first logon; only the MySQL and SSL tabs are reset.
void TMysqlLogonForm::ShowDefaults() {
  edUsername_->setText("root");
  edPassword_->clear();
  edServer_->setText("localhost");
  cbbDatabase_->setEditText(QString());
  edPort_->setValue(TMysqlDBLogonOption::kDefaultPort);
  chkUseUnicode_->setChecked(true);
  cbbSslMode_->setCurrentText(Q(SslModeName(TSslMode::Preferred)));
  for (QLineEdit* field : {edSslCa_, edSslCert_, edSslKey_, edSslCipher_}) field->clear();
}

void TMysqlLogonForm::ShowOption(TDBLogonOption& option) {
  // dynamic_cast on a reference throws std::bad_cast when the option is of another kind.
  auto& mysql = dynamic_cast<TMysqlDBLogonOption&>(option);
  edUsername_->setText(Q(mysql.Username));
  edPassword_->setText(Q(mysql.Password));
  chkSavePassword_->setChecked(mysql.SavePassword);
  edServer_->setText(Q(mysql.Server));
  cbbDatabase_->setEditText(Q(mysql.Database));
  // PortNumber throws for text that is not a whole number, leaving the fields after this one
  // unchanged.
  edPort_->setValue(PortNumber(mysql.Port));
  chkUseUnicode_->setChecked(TextToBool(mysql.UseUnicode));
  chkUseSSH_->setChecked(mysql.UseSSH);
  edSSHHost_->setText(Q(mysql.SSHOptions.SSHHost));
  seSSHPort_->setValue(mysql.SSHOptions.SSHPort);
  edSSHUserName_->setText(Q(mysql.SSHOptions.SSHUserName));
  edSSHPassword_->setText(Q(mysql.SSHOptions.SSHPassword));
  chkSSHSavePassword_->setChecked(mysql.SSHOptions.SSHSavePassword);
  UpdateSSHFields();
  // A mode the history holds but this version does not know shows as the default; the
  // connect then refuses nothing it would not have before.
  TSslMode mode = TSslMode::Preferred;
  try {
    mode = SslModeFromName(mysql.SslMode);
  } catch (const std::exception&) {
  }
  cbbSslMode_->setCurrentIndex(static_cast<int>(mode));
  edSslCa_->setText(Q(mysql.SslCa));
  edSslCert_->setText(Q(mysql.SslCert));
  edSslKey_->setText(Q(mysql.SslKey));
  edSslCipher_->setText(Q(mysql.SslCipher));
  UpdateSslFields();
}

// The port is written back as decimal text, the form PortNumber reads. SslMode is stored as the
// combo text, which SslModeFromName reads back in ShowOption.
void TMysqlLogonForm::ReadOption(TDBLogonOption& option) {
  auto& mysql = dynamic_cast<TMysqlDBLogonOption&>(option);
  mysql.Username = S(edUsername_->text());
  mysql.Password = S(edPassword_->text());
  mysql.SavePassword = chkSavePassword_->isChecked();
  mysql.Server = S(edServer_->text());
  mysql.Database = S(cbbDatabase_->currentText());
  mysql.Port = std::to_string(edPort_->value());
  mysql.UseUnicode = BoolToText(chkUseUnicode_->isChecked());
  mysql.UseSSH = chkUseSSH_->isChecked();
  mysql.SSHOptions.SSHHost = S(edSSHHost_->text());
  mysql.SSHOptions.SSHPort = seSSHPort_->value();
  mysql.SSHOptions.SSHUserName = S(edSSHUserName_->text());
  mysql.SSHOptions.SSHPassword = S(edSSHPassword_->text());
  mysql.SSHOptions.SSHSavePassword = chkSSHSavePassword_->isChecked();
  mysql.SslMode = S(cbbSslMode_->currentText());
  // Files the mode does not use are not kept: the CA only with the verifying modes, nothing
  // with DISABLED.
  const TSslMode mode = SelectedSslMode();
  mysql.SslCa = mode >= TSslMode::VerifyCa ? S(edSslCa_->text().trimmed()) : "";
  const bool on = mode != TSslMode::Disabled;
  mysql.SslCert = on ? S(edSslCert_->text().trimmed()) : "";
  mysql.SslKey = on ? S(edSslKey_->text().trimmed()) : "";
  mysql.SslCipher = on ? S(edSslCipher_->text().trimmed()) : "";
}

// The SSL check runs first, and runs even when SSH is off. With SSH on, the host is checked
// trimmed but the user name and password as typed. The first empty field stops the check: it is
// warned about, its tab is shown and it gets focus.
bool TMysqlLogonForm::ValidateInput() {
  const TSslMode mode = SelectedSslMode();
  if (mode >= TSslMode::VerifyCa && edSslCa_->text().trimmed().isEmpty()) {
    Messages().Warning(this, kProductTitle,
                       "Please choose the CA file: " + cbbSslMode_->currentText() +
                           " checks the server's certificate against it.");
    // The CA edit's row is a layout, so its parent widget is the SSL page itself.
    pgcLogon_->setCurrentWidget(edSslCa_->parentWidget());
    edSslCa_->setFocus();
    return false;
  }
  if (!chkUseSSH_->isChecked()) return true;
  const struct {
    QLineEdit* Field;
    const char* Message;
  } checks[] = {{edSSHHost_, "Please input SSH Host Address."},
                {edSSHUserName_, "Please input SSH Username."},
                {edSSHPassword_, "Please input SSH Password."}};
  for (const auto& check : checks) {
    const QString text =
        check.Field == edSSHHost_ ? check.Field->text().trimmed() : check.Field->text();
    if (!text.isEmpty()) continue;
    Messages().Warning(this, kProductTitle, check.Message);
    pgcLogon_->setCurrentWidget(tsSSH_);
    check.Field->setFocus();
    return false;
  }
  return true;
}

// Works only when the base connect succeeded with no database named. The default schema is chosen
// from the server's list, the connection is reopened on it, and the option is updated so
// ConnectSucceeded and later saves show it.
void TMysqlLogonForm::OpenConnection() {
  TDBLogonForm::OpenConnection();
  TDBLogon& logon = *DBLogon();
  TConnection& connection = logon.GetConnection();
  TConnectionParams& params = logon.GetConnectionParams();
  if (!connection.Connected() || !params.Database.empty()) return;
  const std::string database = DefaultDatabase(
      TDBObjectFactory::NewDictionary(logon.GetDBType(), connection)->GetDatabases());
  // A server that lists no schema keeps the connection as it was opened.
  if (database.empty()) return;
  // A new session on the chosen schema, so the connection's settings name it as well.
  params.Database = database;
  connection.Connect(params, StopRequested());
  dynamic_cast<TMysqlDBLogonOption&>(logon.GetLogonOption()).Database = database;
}

// Shows in the combo the database chosen during OpenConnection; a name that already matches is
// left alone.
void TMysqlLogonForm::ConnectSucceeded() {
  const auto& mysql = dynamic_cast<const TMysqlDBLogonOption&>(DBLogonOption());
  if (S(cbbDatabase_->currentText()) != mysql.Database)
    cbbDatabase_->setEditText(Q(mysql.Database));
}

void TMysqlLogonForm::ListDatabases() {
  // Ignored while no logon exists or a task is running. When the text equals the one from the last
  // successful listing, the list already fetched is shown without asking the server.
  if (!DBLogon() || Busy()) return;
  const QString text = cbbDatabase_->currentText();
  if (listedText_ && *listedText_ == text) {
    cbbDatabase_->ShowList();
    return;
  }
  TDBLogon* logon = DBLogon();
  auto names = std::make_shared<std::vector<std::string>>();
  const auto finish = [this, names, text](const std::string& error) {
    FinishListing(error, *names, text);
  };
  const auto stopped = [this] { emit DatabasesListed(false); };
  if (IsConnected()) {
    // The open connection is asked as it is: a second session is not needed, and closing it
    // would log the form off.
    RunOnLogon(
        [logon, names] {
          *names = TDBObjectFactory::NewDictionary(logon->GetDBType(), logon->GetConnection())
                       ->GetDatabases();
        },
        finish, stopped);
    return;
  }
  // Without a connection, the fields are validated and copied into the option before a temporary
  // connection is opened on the worker.
  if (!ValidateInput()) return;
  ReadOption(DBLogonOption());
  const std::string side = Side();
  RunOnLogon(
      [this, logon, side, names] {
        // The destructor disconnects when the task body ends, including when opening or listing
        // throws, so the form stays logged off.
        struct TClose {
          TDBLogon& Logon;
          ~TClose() { Logon.Disconnect(); }
        } close{*logon};
        logon->OpenFromOptions(side, true, &StopRequested());
        *names = TDBObjectFactory::NewDictionary(logon->GetDBType(), logon->GetConnection())
                     ->GetDatabases();
      },
      finish, stopped);
}

// Returns true when there is nothing to do: not connected, or a name that is empty or unchanged.
// Otherwise it switches schema while keeping the window responsive, records the new name in the
// params and the option, and saves the logon for this side. A failed switch shows the error,
// focuses the combo and returns false without saving.
bool TMysqlLogonForm::ApplyFields() {
  if (!IsConnected()) return true;
  TDBLogon& logon = *DBLogon();
  TConnection& connection = logon.GetConnection();
  const std::string wanted = S(cbbDatabase_->currentText().trimmed());
  // USE cannot leave a schema, so an emptied field keeps the current one.
  if (wanted.empty() || wanted == connection.Params().Database) return true;
  try {
    RunWhileResponsive([&] { connection.UseDatabase(wanted); });
  } catch (const std::exception& error) {
    Messages().Error(this, kProductTitle,
                     Q("Cannot use the database '" + wanted + "': " + error.what()));
    cbbDatabase_->setFocus();
    return false;
  }
  logon.GetConnectionParams().Database = wanted;
  dynamic_cast<TMysqlDBLogonOption&>(logon.GetLogonOption()).Database = wanted;
  logon.SaveLogon(Side());
  return true;
}

void TMysqlLogonForm::FinishListing(const std::string& error, const std::vector<std::string>& names,
                                    const QString& text) {
  // Runs on the error path and on the success path alike.
  RefreshState();
  if (!error.empty()) {
    Messages().Error(this, kProductTitle, Q(error));
    emit DatabasesListed(false);
    return;
  }
  cbbDatabase_->clear();
  for (const std::string& name : names) cbbDatabase_->addItem(Q(name));
  // Without a typed name the list offers a schema of the user's, never one of the server's own.
  int index = cbbDatabase_->findText(text, Qt::MatchExactly);
  // A typed name that is in the list stays selected. Otherwise the DefaultDatabase of the list is
  // used, and failing that index 0.
  if (index < 0) index = cbbDatabase_->findText(Q(DefaultDatabase(names)), Qt::MatchExactly);
  cbbDatabase_->setCurrentIndex(std::max(index, 0));
  // Storing the text now shown lets an unchanged drop-down reuse this list.
  listedText_ = cbbDatabase_->currentText();
  emit DatabasesListed(true);
  cbbDatabase_->ShowList();
}

}  // namespace ferrox
