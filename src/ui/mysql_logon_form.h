#pragma once

#include <QComboBox>
#include <optional>
#include <string>
#include <vector>

#include "dac/tls_settings.h"
#include "ui/db_logon_form.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;

namespace ferrox {

/// A combo box that asks before it opens its list (the owner fills it first, then calls
/// ShowList).
class TDropDownComboBox : public QComboBox {
  Q_OBJECT

 public:
  using QComboBox::QComboBox;
  void showPopup() override { emit DropDownRequested(); }
  /// Opens the list as the plain combo box does.
  void ShowList() { QComboBox::showPopup(); }

 signals:
  void DropDownRequested();
};

/// The MySQL logon form: server, port, user, password, default database and Unicode on the
/// "MySQL" page, the SSH tunnel on the "SSH" page, and the recent logons above them.
class TMysqlLogonForm : public TDBLogonForm {
  Q_OBJECT

 public:
  explicit TMysqlLogonForm(QWidget* parent = nullptr);
  ~TMysqlLogonForm() override;

  /// What the database drop-down does before it opens: lists the server's databases off the UI
  /// thread unless the field's text is the one listed last. A connected form asks its open
  /// connection; otherwise a connection is opened for the listing and closed again.
  /// DatabasesListed tells when a listing ended.
  void ListDatabases();
  /// Makes the open connection use the typed database (USE), when it names another one than
  /// the connection's; the logon is then saved with it. A database the server refuses is shown
  /// by name and keeps the connection on its database.
  bool ApplyFields() override;

 signals:
  void DatabasesListed(bool listed);

 protected:
  void InitForm() override;
  /// Chooses a default database when the connection opened without one.
  void OpenConnection() override;
  bool ValidateInput() override;
  void ShowOption(TDBLogonOption& option) override;
  void ReadOption(TDBLogonOption& option) override;
  void ConnectSucceeded() override;

 private:
  void BuildControls();
  /// Loads a logon of the history and shows it; a logon that cannot be shown is reported.
  void LoadLogon(const std::string& logonName);
  void ShowDefaults();
  void UpdateSSHFields();
  /// The "SSL" page: the mode drop-down and the file fields with their "..." choosers.
  QWidget* BuildSslPage();
  /// The mode the drop-down shows (its items are the modes in order).
  TSslMode SelectedSslMode() const;
  /// Enables the TLS fields the chosen mode uses.
  void UpdateSslFields();
  /// Asks for a file for the field, starting at what it holds.
  void ChooseSslFile(QLineEdit* field);
  void FinishListing(const std::string& error, const std::vector<std::string>& names,
                     const QString& text);

  QComboBox* cbbRecentDatabases_ = nullptr;
  QTabWidget* pgcLogon_ = nullptr;
  QWidget* tsSSH_ = nullptr;
  QLineEdit* edServer_ = nullptr;
  QSpinBox* edPort_ = nullptr;
  QLineEdit* edUsername_ = nullptr;
  QLineEdit* edPassword_ = nullptr;
  QCheckBox* chkSavePassword_ = nullptr;
  TDropDownComboBox* cbbDatabase_ = nullptr;
  QCheckBox* chkUseUnicode_ = nullptr;
  QCheckBox* chkUseSSH_ = nullptr;
  QLineEdit* edSSHHost_ = nullptr;
  QSpinBox* seSSHPort_ = nullptr;
  QLineEdit* edSSHUserName_ = nullptr;
  QLineEdit* edSSHPassword_ = nullptr;
  QCheckBox* chkSSHSavePassword_ = nullptr;
  QComboBox* cbbSslMode_ = nullptr;
  QLineEdit* edSslCa_ = nullptr;
  QLineEdit* edSslCert_ = nullptr;
  QLineEdit* edSslKey_ = nullptr;
  QLineEdit* edSslCipher_ = nullptr;
  QPushButton* btnSslCa_ = nullptr;
  QPushButton* btnSslCert_ = nullptr;
  QPushButton* btnSslKey_ = nullptr;
  /// The database field's text when the databases were last listed.
  std::optional<QString> listedText_;
};

/// The first schema that is not one of the server's own (information_schema,
/// performance_schema, mysql); the first schema when all are; empty for none.
std::string DefaultDatabase(const std::vector<std::string>& schemas);

}  // namespace ferrox
