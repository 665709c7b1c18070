/*
 * Lets the user connect one database side's logon handler without blocking the UI. SetDBLogon
 * binds the handler and installs a server-key prompt. Connect validates and reads the fields, then
 * RunOnLogon runs OpenConnection in the background; back on the UI thread it runs either
 * FinishConnect or the stopped path. Two shared objects link the threads: work_ (Running, Closing)
 * stays alive as long as the work or the prompt holds it, and attempt_ carries the stop request of
 * one run. The destructor must wait for the work, since the work calls this form's overrides.
 */
#include "ui/db_logon_form.h"

#include <QCoreApplication>
#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

#include "app/app.h"
#include "logon/db_object_factory.h"
#include "db/db_utils.h"
#include "logon/db_logon.h"
#include "logon/db_logon_option.h"
#include "logon/ssh_connection.h"
#include "base/text.h"
#include "ui/background_task.h"
#include "ui/desktop.h"
#include "ui/message_box.h"

namespace ferrox {
namespace {

const QColor kConnectedColor(0, 128, 0);
const QColor kFailedColor(255, 0, 0);

// Looks the child up by object name among all descendants and raises on a miss, e.g. "Can not find
// 'btnHelp' in 'frmLogon'", so a subclass built without that control fails here instead of leaving
// it unbound.
template <class T>
T* FindControl(QWidget& form, const char* name) {
  T* control = form.findChild<T*>(name);
  if (!control) {
    throw Error(std::string("Can not find '") + name + "' in '" + form.objectName().toStdString() +
                "'");
  }
  return control;
}

}  // namespace

TDBLogonForm::TDBLogonForm(QWidget* parent)
    : QWidget(parent), workContext_(std::make_unique<QObject>()) {}

TDBLogonForm::~TDBLogonForm() {
  WaitForWork();
  // Runs only after WaitForWork, so no connect is still using the tunnel when its prompt is
  // cleared.
  if (logon_) logon_->GetSSHConnection().SetServerKeyPrompt({});
}

void TDBLogonForm::WaitForWork() {
  // Closing is set before the loop, so any prompt that reaches the UI thread during the wait
  // returns false at once instead of opening a box over a form that is going away.
  work_->Closing = true;
  attempt_->Stop = true;
  // Results of a work still running are of no use once the form goes; the loop lets a
  // server-key question the work is waiting on run (it refuses now) until the work ends.
  workContext_.reset();
  while (work_->Running) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

void TDBLogonForm::SetFormUseMode(TFormUseMode mode) {
  formUseMode_ = mode;
  // Binding comes first: the visibility calls below dereference the three control pointers, which
  // stay null until then.
  BindControls();
  const bool switching = mode == TFormUseMode::fumSwitchLogon;
  btnConnect_->setVisible(!switching);
  btnHelp_->setVisible(!switching);
  lblConnect_->setVisible(!switching);
  if (mode == TFormUseMode::fumSingleLogon) setWindowTitle("Logon - MysqlFerrox");
  RefreshState();
  // RefreshState has already put "Test Connection" on the button, so the size hint measured here
  // is that caption's, plus 16 pixels.
  if (mode == TFormUseMode::fumConfig) {
    btnConnect_->setMinimumWidth(btnConnect_->sizeHint().width() + 16);
  }
}

void TDBLogonForm::BindControls() {
  lblConnect_ = FindControl<QLabel>(*this, "lblConnect");
  btnConnect_ = FindControl<QPushButton>(*this, "btnConnect");
  btnHelp_ = FindControl<QPushButton>(*this, "btnHelp");
  // UniqueConnection keeps a second SetFormUseMode call from wiring the click twice, which would
  // run Connect and then Stop on a single press.
  connect(btnConnect_, &QPushButton::clicked, this, &TDBLogonForm::ConnectOrStop,
          Qt::UniqueConnection);
  connect(btnHelp_, &QPushButton::clicked, this, &TDBLogonForm::ShowHelp, Qt::UniqueConnection);
}

void TDBLogonForm::SetDBLogon(TDBLogon* logon, const std::string& side) {
  logon_ = logon;
  side_ = side;
  if (!logon_) return;
  // The tunnel asks on its connecting thread; the question is put on the UI thread and
  // refused without asking once the form is going away.
  QPointer<TDBLogonForm> form(this);
  logon_->GetSSHConnection().SetServerKeyPrompt(
      [form, state = work_](const TServerKeyQuestion& question) {
        bool accepted = false;
        CallOnUiThread([&] {
          if (state->Closing || !form) return;
          accepted = Messages().Confirm(form, kProductTitle, QString::fromStdString(question.Text));
        });
        return accepted;
      });
  // InitForm runs on every binding, so the fields reload from this handler's history; a null
  // handler returns before it and keeps the old fields.
  InitForm();
  RefreshState();
}

void TDBLogonForm::SetDBLogon(TDBLogon* logon) {
  SetDBLogon(logon, logon ? LogonSideOf(*logon) : "");
}

// These three accessors assume a bound handler; they dereference logon_ without a check.
TConnection& TDBLogonForm::Connection() const { return logon_->GetConnection(); }

TSSHConnection& TDBLogonForm::SSHConnection() const { return logon_->GetSSHConnection(); }

TDBLogonOption& TDBLogonForm::DBLogonOption() const { return logon_->GetLogonOption(); }

// While busy_ the form reports not connected, because the running work may still open or close the
// session.
bool TDBLogonForm::IsConnected() const {
  return logon_ && !busy_ && logon_->GetConnection().Connected();
}

void TDBLogonForm::ConnectOrStop() {
  if (busy_) {
    Stop();
  } else {
    Connect();
  }
}

void TDBLogonForm::Stop() {
  // Idle or already stopping: nothing to do. The button stays disabled until the completion
  // re-enables it, so "Stop" cannot be pressed twice.
  if (!busy_ || attempt_->Stop) return;
  attempt_->Stop = true;
  SetState("Stopping ...", palette().color(QPalette::WindowText));
  if (btnConnect_) btnConnect_->setEnabled(false);
}

void TDBLogonForm::closeEvent(QCloseEvent* event) {
  Stop();
  QWidget::closeEvent(event);
}

void TDBLogonForm::Connect() {
  if (!logon_ || busy_) return;
  // Validation comes before any visible change, so refused input leaves the label and cursor as
  // they were.
  if (!ValidateInput()) return;
  SetState("Connecting ...", palette().color(QPalette::WindowText));
  setCursor(Qt::WaitCursor);
  BeforeConnect();
  // ReadOption copies the fields into the handler's option object, which OpenConnection reads on
  // the other thread.
  ReadOption(DBLogonOption());
  TDBLogon* logon = logon_;
  const std::string side = side_;
  RunOnLogon(
      [this, logon, side] {
        OpenConnection();
        // A connect that was stopped after it opened leaves no trace in the history.
        if (logon->GetConnection().Connected() && !StopRequested()) logon->SaveLogon(side);
      },
      [this](const std::string& error) { FinishConnect(error); },
      [this] {
        // A stopped connect ends without a message; listeners still receive false.
        unsetCursor();
        emit ConnectFinished(false);
      });
}

// Passes this run's stop flag so the connect can give up midway.
void TDBLogonForm::OpenConnection() { logon_->OpenFromOptions(side_, false, &StopRequested()); }

void TDBLogonForm::FinishConnect(const std::string& error) {
  unsetCursor();
  // A connect that failed with an error counts as failed. So does one that returned quietly
  // without a session; that case is shown as "Cannot Connect.".
  const bool connected = error.empty() && logon_->GetConnection().Connected();
  if (connected) {
    RefreshState();
    ConnectSucceeded();
  } else {
    SetState("Cannot Connect.", kFailedColor);
    const std::string message = error.empty() ? "Cannot Connect." : error;
    Messages().Error(this, kProductTitle, QString::fromStdString(message + GetErrorSuffix()));
  }
  // Emitted before a single-logon window closes, so listeners get the result while the form still
  // exists.
  emit ConnectFinished(connected);
  if (connected && formUseMode_ == TFormUseMode::fumSingleLogon) {
    if (auto* dialog = qobject_cast<QDialog*>(window())) {
      dialog->accept();
    } else {
      window()->close();
    }
  }
}

void TDBLogonForm::RunOnLogon(std::function<void()> work,
                              std::function<void(const std::string&)> done,
                              std::function<void()> stopped) {
  busy_ = true;
  attempt_ = std::make_shared<TAttempt>();
  if (btnConnect_) btnConnect_->setText("Stop");
  // Running is set here on the UI thread, not inside the work, so a WaitForWork right after this
  // call cannot miss a run that has not started yet.
  work_->Running = true;
  auto state = work_;
  auto attempt = attempt_;
  // Results go to workContext_, so destroying it in WaitForWork drops them.
  RunInBackground(
      workContext_.get(),
      [work = std::move(work), state] {
        // The guard clears Running whether the work returns or throws, and WaitForWork polls for
        // exactly that.
        struct TEnd {
          TWorkState& State;
          ~TEnd() { State.Running = false; }
        } end{*state};
        work();
      },
      [this, attempt, done = std::move(done),
       stopped = std::move(stopped)](const std::string& error) {
        // busy_ is cleared before RefreshState, which does nothing while busy.
        busy_ = false;
        if (btnConnect_) btnConnect_->setEnabled(true);
        if (attempt->Stop) {
          // Whatever the work reached is dropped: a session it opened is not to be used.
          logon_->Disconnect();
          RefreshState();
          stopped();
          return;
        }
        RefreshState();
        done(error);
      });
}

void TDBLogonForm::RefreshState() {
  // While busy, the label keeps "Connecting ..." or "Stopping ...".
  if (!lblConnect_ || busy_) return;
  const bool config = formUseMode_ == TFormUseMode::fumConfig;
  if (IsConnected()) {
    SetState(config ? "Successful!" : "Connected.", kConnectedColor);
  } else {
    SetState(config ? "" : "Not Connected.", palette().color(QPalette::WindowText));
  }
  // Restores the caption the button lost to "Stop".
  btnConnect_->setText(config ? "Test Connection" : "Connect");
}

void TDBLogonForm::SetState(const QString& text, const QColor& color) {
  if (!lblConnect_) return;
  lblConnect_->setText(text);
  QPalette palette = lblConnect_->palette();
  palette.setColor(QPalette::WindowText, color);
  lblConnect_->setPalette(palette);
}

std::string TDBLogonForm::ProviderName() const {
  return logon_ ? ProviderNameOf(NormalizeDBTypeName(logon_->GetDBType())) : "";
}

void TDBLogonForm::ShowHelp() { OpenHelpTopic(LogonHelpTopic(ProviderName())); }

// Example: "SQL Server" lowers to "sql server", becomes "mssql" and gives
// "logon/mssql_logon.html"; "MySQL" gives "logon/mysql_logon.html".
std::string LogonHelpTopic(const std::string& providerName) {
  std::string provider = LowerCase(providerName);
  if (provider == "sql server") provider = "mssql";
  return "logon/" + provider + "_logon.html";
}

std::string LogonSideOf(const TDBLogon& logon) {
  if (!TApp::HasInstance()) return "";
  auto* app = dynamic_cast<TDBConvertApp*>(&TApp::Instance());
  if (!app) return "";
  const TDBObjectFactory* source = app->SourceDBObjectFactory();
  const TDBObjectFactory* dest = app->DestDBObjectFactory();
  // With one factory for both sides, or either factory missing, the handler cannot be placed on
  // Source or Dest.
  if (!source || !dest || source == dest) return "";
  // Matched by the handler's address, not by its settings.
  if (&source->GetLogon() == &logon) return "Source";
  if (&dest->GetLogon() == &logon) return "Dest";
  return "";
}

std::unique_ptr<TDBLogonForm> NewLogonForm(const std::string& dbType) {
  std::unique_ptr<TObject> object =
      TRttiUtil::CreateComponent(DBClassName(dbType, "LogonForm"), nullptr);
  // The cast may shift the pointer, since TDBLogonForm derives from QWidget before TObject.
  // Ownership moves to the cast pointer only after the check, so on a throw object still deletes
  // the component.
  auto* form = dynamic_cast<TDBLogonForm*>(object.get());
  if (!form) {
    throw Error("Cast Error: TComponent to TDBLogonForm, Real type: " +
                (object ? object->ClassName() : std::string("nil")));
  }
  object.release();
  return std::unique_ptr<TDBLogonForm>(form);
}

}  // namespace ferrox
