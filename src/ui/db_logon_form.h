#pragma once

#include <QWidget>
#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "base/rtti_util.h"

class QLabel;
class QPushButton;

namespace ferrox {

class TConnection;
class TDBLogon;
class TDBLogonOption;
class TSSHConnection;

/// How a logon form is used.
enum class TFormUseMode {
  fumConfig,       ///< tests a configuration
  fumSingleLogon,  ///< a window of its own that closes once connected
  fumMultiLogon,   ///< embedded in the two-sided logon dialog
  fumSwitchLogon,  ///< embedded without its own buttons
};

/// The logon form of one database side: drives the connect of the side's logon handler off the
/// UI thread, shows the connection state, keeps the logon history and opens help. Subclasses
/// add the fields of their database type and must contain the controls "lblConnect",
/// "btnConnect" and "btnHelp".
class TDBLogonForm : public QWidget, public TObject {
  Q_OBJECT

 public:
  explicit TDBLogonForm(QWidget* parent = nullptr);
  /// Stops and waits for a connect still running, since it works on this form's logon handler.
  ~TDBLogonForm() override;

  TFormUseMode FormUseMode() const { return formUseMode_; }
  /// Binds the three controls (raising "Can not find '" + name + "' in '" + form name + "'"
  /// when one is missing), applies the mode's look and refreshes the state.
  void SetFormUseMode(TFormUseMode mode);

  TDBLogon* DBLogon() const { return logon_; }
  /// The side's logon handler (not owned) and the side word of its last-logon value ("Source",
  /// "Dest" or ""); runs InitForm.
  void SetDBLogon(TDBLogon* logon, const std::string& side);
  /// As above, with the side word of the application's factories (LogonSideOf).
  void SetDBLogon(TDBLogon* logon);
  const std::string& Side() const { return side_; }

  TConnection& Connection() const;
  TSSHConnection& SSHConnection() const;
  TDBLogonOption& DBLogonOption() const;

  /// Starts a connect as the connect button does; ConnectFinished tells when it ended.
  void Connect();
  /// Gives up the connect (or other work on the logon handler) that is running, as the button
  /// does while it reads "Stop": its outcome is dropped without a message and a connection it
  /// opened is closed. Nothing happens when no work runs.
  void Stop();
  /// Makes the open connection use what the fields ask for beyond the logon itself (the
  /// typed database); shows what went wrong and returns false when the server refuses it. True
  /// when not connected.
  virtual bool ApplyFields() { return true; }
  /// Whether a connect or other work on the logon handler is running.
  bool Busy() const { return busy_; }
  /// Whether the connection is open; false while work runs on it.
  bool IsConnected() const;
  /// Shows the connection state in the state label and the mode's connect caption.
  void RefreshState();

 signals:
  /// A connect attempt ended, successful or not.
  void ConnectFinished(bool connected);

 protected:
  // Operations a database type fills in, in the order the family overrides them.
  /// Fills the fields from the history; runs whenever the form receives its logon handler.
  virtual void InitForm() = 0;
  /// Runs off the UI thread: the tunnel when the options ask for it, then the connect.
  virtual void OpenConnection();
  /// Checks the fields before a connect; shows what is wrong and returns false.
  virtual bool ValidateInput() = 0;
  virtual void BeforeConnect() {}
  /// Added to a connect failure's message.
  virtual std::string GetErrorSuffix() const { return ""; }
  virtual void ShowOption(TDBLogonOption& option) = 0;
  virtual void ReadOption(TDBLogonOption& option) = 0;
  /// Runs on the UI thread after a successful connect (OpenConnection may have changed the
  /// options).
  virtual void ConnectSucceeded() {}

  /// Runs work on the logon handler off the UI thread, marking the form busy and the connect
  /// button "Stop" meanwhile; done gets the failure's message (empty on success) on the UI
  /// thread. When Stop was pressed, the connection is closed and stopped runs instead of done.
  void RunOnLogon(std::function<void()> work, std::function<void(const std::string&)> done,
                  std::function<void()> stopped);
  /// Whether the running work was asked to stop; for work off the UI thread (connects take it).
  const std::atomic<bool>& StopRequested() const { return attempt_->Stop; }
  /// The logon handler's provider name ("MySQL").
  std::string ProviderName() const;
  /// Drops the results of running work and waits until it has ended. The destructor of every
  /// concrete form calls it first, since the work may call the form's overrides.
  void WaitForWork();
  /// A window of its own that is closed stops its connect.
  void closeEvent(QCloseEvent* event) override;

 private:
  void BindControls();
  void ShowHelp();
  void SetState(const QString& text, const QColor& color);
  void FinishConnect(const std::string& error);
  /// The connect button: connects, or stops the running work.
  void ConnectOrStop();

  TFormUseMode formUseMode_ = TFormUseMode::fumMultiLogon;
  TDBLogon* logon_ = nullptr;
  std::string side_;
  QLabel* lblConnect_ = nullptr;
  QPushButton* btnConnect_ = nullptr;
  QPushButton* btnHelp_ = nullptr;
  bool busy_ = false;
  /// Shared with the running work, which clears it when it ends, and with the server-key
  /// prompt, which refuses once the form is going away.
  struct TWorkState {
    std::atomic<bool> Running{false};
    std::atomic<bool> Closing{false};
  };
  std::shared_ptr<TWorkState> work_ = std::make_shared<TWorkState>();
  /// The stop request of the running work (a new one for each work, so a late stop of an old
  /// work cannot reach the next).
  struct TAttempt {
    std::atomic<bool> Stop{false};
  };
  std::shared_ptr<TAttempt> attempt_ = std::make_shared<TAttempt>();
  /// Receives the results of the running work; gone once the form is going away.
  std::unique_ptr<QObject> workContext_;
};

/// "Source" or "Dest" when the logon handler is that side's in the application and the two
/// sides have different factories; otherwise "".
std::string LogonSideOf(const TDBLogon& logon);

/// The help page of a provider's logon: "logon/" + the provider lower-cased ("sql server"
/// written "mssql") + "_logon.html".
std::string LogonHelpTopic(const std::string& providerName);

/// Creates the logon form of a database type by its class name ("U" + type + "LogonForm.T" +
/// type + "LogonForm"); raises "Cast Error: TComponent to TDBLogonForm, Real type: " + class
/// when that class is no logon form.
std::unique_ptr<TDBLogonForm> NewLogonForm(const std::string& dbType);

}  // namespace ferrox
