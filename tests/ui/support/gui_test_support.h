#pragma once

#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "ui/message_box.h"

class QWidget;

namespace ferrox {
class TDBObjectFactory;
}

namespace ferrox::testing {

/// The application's source (true) or target (false) database side.
TDBObjectFactory& Side(bool source);

/// Logs a side on to the test server's schema the way the logon dialog does, with the options
/// as the dialog fills them; fails the calling test when the logon fails.
void LogOn(TDBObjectFactory& side, const std::string& database);

/// Message boxes that record what they were asked and answer confirmations and questions
/// from a queue (OK or Yes when the queue is empty); installed for the lifetime of the object.
class RecordingMessages : public TMessageBoxes {
 public:
  struct Shown {
    std::string Kind;  ///< "information", "warning", "error", "confirm", "question"
    QString Title;
    QString Text;
  };

  RecordingMessages();
  ~RecordingMessages() override;

  void Information(QWidget*, const QString& title, const QString& text) override;
  void Warning(QWidget*, const QString& title, const QString& text) override;
  void Error(QWidget*, const QString& title, const QString& text) override;
  bool Confirm(QWidget*, const QString& title, const QString& text) override;
  /// Recorded as "question"; answered from the same queue as Confirm.
  bool Question(QWidget*, const QString& title, const QString& text) override;

  std::vector<Shown> shown;
  std::deque<bool> confirmAnswers;
  /// Texts of everything shown, in order.
  QStringList Texts() const;

 private:
  bool NextAnswer();
};

/// Processes events until the condition holds or the time-out passes; returns the condition.
bool WaitFor(const std::function<bool()>& condition, int timeoutMs = 20000);

/// Runs action once the next modal dialog opens (polling the active modal widget), so a test
/// can answer a dialog that a call it makes will show modally. A window that is modal when it
/// is called (a wizard page) is passed over.
void WhenModalOpens(const std::function<void(QWidget* dialog)>& action, int timeoutMs = 20000);

}  // namespace ferrox::testing
