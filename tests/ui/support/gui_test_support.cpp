#include "ui/support/gui_test_support.h"

#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QApplication>
#include <QDeadlineTimer>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include "app/app.h"
#include "logon/db_object_factory.h"
#include "logon/db_logon.h"
#include "logon/mysql_db_logon_option.h"
#include "support/test_env.h"

namespace ferrox::testing {

// Dereferences the factory the application holds for that side, so the application object must
// already exist.
TDBObjectFactory& Side(bool source) {
  auto& app = TDBConvertApp::Instance();
  return source ? *app.SourceDBObjectFactory() : *app.DestDBObjectFactory();
}

// Fills the MySQL option object in place, so the side's logon must hold a TMysqlDBLogonOption or
// dynamic_cast throws std::bad_cast. A failed ASSERT_TRUE returns only from this helper, so a
// caller that must stop should check HasFatalFailure.
void LogOn(TDBObjectFactory& side, const std::string& database) {
  const auto server = GetTestServer();
  auto& options = dynamic_cast<TMysqlDBLogonOption&>(side.GetLogon().GetLogonOption());
  options.Server = server.Host;
  // The port travels as decimal text, so 3306 becomes "3306".
  options.Port = std::to_string(server.Port);
  options.Username = server.User;
  options.Password = server.Password;
  options.Database = database;
  options.UseSSH = false;
  ASSERT_TRUE(side.GetLogon().LogonFromOptions(""));
}

RecordingMessages::RecordingMessages() { SetMessages(this); }

RecordingMessages::~RecordingMessages() { SetMessages(nullptr); }

void RecordingMessages::Information(QWidget*, const QString& title, const QString& text) {
  shown.push_back({"information", title, text});
}

void RecordingMessages::Warning(QWidget*, const QString& title, const QString& text) {
  shown.push_back({"warning", title, text});
}

void RecordingMessages::Error(QWidget*, const QString& title, const QString& text) {
  shown.push_back({"error", title, text});
}

bool RecordingMessages::Confirm(QWidget*, const QString& title, const QString& text) {
  shown.push_back({"confirm", title, text});
  return NextAnswer();
}

bool RecordingMessages::Question(QWidget*, const QString& title, const QString& text) {
  shown.push_back({"question", title, text});
  return NextAnswer();
}

// Pops answers in order, and once the queue is empty every further call returns true. For example,
// with {false} the first Confirm gets false and the second gets true.
bool RecordingMessages::NextAnswer() {
  if (confirmAnswers.empty()) return true;
  bool answer = confirmAnswers.front();
  confirmAnswers.pop_front();
  return answer;
}

QStringList RecordingMessages::Texts() const {
  QStringList texts;
  for (const auto& message : shown) texts << message.Text;
  return texts;
}

QueuedFileDialogs::QueuedFileDialogs() { SetFileDialogs(this); }

// A leftover answer means the test expected a chooser that never opened, and each one is reported
// as a separate non-fatal failure.
QueuedFileDialogs::~QueuedFileDialogs() {
  SetFileDialogs(nullptr);
  for (const QString& answer : answers) {
    ADD_FAILURE() << "a prepared file chooser answer was never asked for: \""
                  << answer.toStdString() << "\"";
  }
}

QString QueuedFileDialogs::OpenFileName(QWidget*, const TFileQuestion& question) {
  return Answer("open", question);
}

QString QueuedFileDialogs::SaveFileName(QWidget*, const TFileQuestion& question) {
  return Answer("save", question);
}

// A request with no answer is still recorded in asked before the failure is reported, and it
// returns an empty string, which counts as a cancel.
QString QueuedFileDialogs::Answer(const std::string& kind, const TFileQuestion& question) {
  asked.push_back({kind, question});
  if (answers.empty()) {
    ADD_FAILURE() << "the " << kind << " file chooser \"" << question.Caption.toStdString()
                  << "\" was asked with no prepared answer; answered as cancelled";
    return {};
  }
  QString answer = answers.front();
  answers.pop_front();
  return answer;
}

// The first request must start from the field's text as it was before the click. The second must
// start from chosen, because the first click put chosen into the field.
void CheckFileButton(QWidget& root, const char* button, const char* field, const std::string& kind,
                     const TFileQuestion& expected, const QString& chosen) {
  SCOPED_TRACE(button);
  auto* browse = root.findChild<QAbstractButton*>(button);
  auto* edit = root.findChild<QLineEdit*>(field);
  ASSERT_NE(browse, nullptr);
  ASSERT_NE(edit, nullptr);
  ASSERT_TRUE(browse->isEnabled());
  const QString start = edit->text();
  QueuedFileDialogs files;
  // The empty second answer is the cancel.
  files.answers = {chosen, QString()};
  browse->click();
  EXPECT_EQ(edit->text().toStdString(), chosen.toStdString());
  browse->click();
  EXPECT_EQ(edit->text().toStdString(), chosen.toStdString())
      << "a cancelled chooser changed the field";
  // Exactly two requests are expected, one per click, because any other count means the
  // per-request checks below would not line up with the clicks.
  ASSERT_EQ(files.asked.size(), 2u);
  for (size_t index = 0; index < files.asked.size(); ++index) {
    const auto& [askedKind, question] = files.asked[index];
    EXPECT_EQ(askedKind, kind);
    EXPECT_EQ(question.Caption.toStdString(), expected.Caption.toStdString());
    EXPECT_EQ(question.StartPath.toStdString(), (index == 0 ? start : chosen).toStdString());
    EXPECT_EQ(question.Filter.toStdString(), expected.Filter.toStdString());
    EXPECT_EQ(question.DefaultSuffix.toStdString(), expected.DefaultSuffix.toStdString());
  }
}

bool WaitFor(const std::function<bool()>& condition, int timeoutMs) {
  return QTest::qWaitFor(condition, timeoutMs);
}

// The timer is parented to qApp and deletes itself on a match or at the deadline. The caller
// therefore returns at once, and action runs later inside whatever event loop the caller's next
// call enters, such as a dialog's exec. It polls every 20 ms, so the default 20000 ms gives about
// 1000 checks before it gives up silently.
void WhenModalOpens(const std::function<void(QWidget* dialog)>& action, int timeoutMs) {
  auto* timer = new QTimer(qApp);
  auto deadline = QDeadlineTimer(timeoutMs);
  // A window that is modal already (a wizard page) is not the one to come, even when events
  // are processed before the new one opens (a read that keeps the window responsive).
  QPointer<QWidget> already = QApplication::activeModalWidget();
  timer->setInterval(20);
  // Everything is captured by value because the lambda outlives this call, and the QPointer turns
  // null if the earlier modal window is destroyed first.
  QObject::connect(timer, &QTimer::timeout, timer, [timer, action, deadline, already] {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal && modal != already) {
      timer->stop();
      timer->deleteLater();
      action(modal);
    } else if (deadline.hasExpired()) {
      timer->stop();
      timer->deleteLater();
    }
  });
  timer->start();
}

}  // namespace ferrox::testing
