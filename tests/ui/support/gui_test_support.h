#pragma once

#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "ui/file_dialogs.h"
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

/// File choosers that answer from a queue of prepared paths (an empty path is a cancel) and
/// record what they were asked; installed for the lifetime of the object. A chooser asked with
/// the queue empty, or answers left over at the end, fail the running test.
class QueuedFileDialogs : public TFileDialogs {
 public:
  struct Asked {
    std::string Kind;  ///< "open" or "save"
    TFileQuestion Question;
  };

  QueuedFileDialogs();
  ~QueuedFileDialogs() override;

  QString OpenFileName(QWidget*, const TFileQuestion& question) override;
  QString SaveFileName(QWidget*, const TFileQuestion& question) override;

  std::deque<QString> answers;
  std::vector<Asked> asked;

 private:
  QString Answer(const std::string& kind, const TFileQuestion& question);
};

/// Drives a "..." button that chooses the file of a field: answers chosen, then a cancel. The
/// chosen file must land in the field and stay there after the cancel; each time the chooser
/// must be of kind ("open" or "save"), start from the field's text and ask with the caption,
/// filter and default suffix of expected.
void CheckFileButton(QWidget& root, const char* button, const char* field, const std::string& kind,
                     const TFileQuestion& expected, const QString& chosen);

/// Processes events until the condition holds or the time-out passes; returns the condition.
bool WaitFor(const std::function<bool()>& condition, int timeoutMs = 20000);

/// Runs action once the next modal dialog opens (polling the active modal widget), so a test
/// can answer a dialog that a call it makes will show modally. A window that is modal when it
/// is called (a wizard page) is passed over.
void WhenModalOpens(const std::function<void(QWidget* dialog)>& action, int timeoutMs = 20000);

}  // namespace ferrox::testing
