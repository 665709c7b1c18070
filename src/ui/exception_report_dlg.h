#pragma once

#include <QDialog>
#include <QString>
#include <string>

#include "ui/error_report_sender.h"

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

namespace ferrox {

/// "Error Message": the error, a screenshot of the window it happened in and the debug log,
/// which the user may send as an error report. Without a configured report address the
/// report is saved in the application-data folder, and the user is told where.
class TExceptionReportDlg : public QDialog {
  Q_OBJECT

 public:
  /// screenshotFile is the picture taken before the dialog was built; empty when there is none.
  TExceptionReportDlg(const QString& errorText, const QString& screenshotFile,
                      QWidget* parent = nullptr);

  /// What the message label shows for an error text: a short name for a failed assertion, a
  /// memory error or a database component error, otherwise the text itself.
  static QString MessageCaption(const QString& errorText);

  /// The report as it would be sent now: screenshot and log only when their boxes are checked.
  TReportFields ReportFields() const;
  /// Sends the report (or saves it, without an address). With "Include Log" checked the debug
  /// log is emptied once the report is out. A failure is shown; returns whether it went out.
  bool SendReport();
  /// The answer of the report address to the last report sent.
  const QString& Response() const { return response_; }

 private:
  void OpenScreenshot();

  QString errorText_;
  QString screenshotFile_;
  QString response_;
  QLabel* lblMessage_ = nullptr;
  QLabel* lblNotice_ = nullptr;
  QCheckBox* chkIncludeScreenshot_ = nullptr;
  QToolButton* imgScreenshot_ = nullptr;
  QCheckBox* chkIncludeLog_ = nullptr;
  QPlainTextEdit* memLog_ = nullptr;
  QPushButton* btnSendReport_ = nullptr;
  QPushButton* btnClose_ = nullptr;
};

/// Saves a picture of the application's active window as "screenshot.jpg" (JPEG, quality 70)
/// in the application-data folder "MysqlFerrox"; returns the file, empty when no window is
/// active or the picture cannot be saved.
QString TakeScreenshot();

/// The error report for text: takes the screenshot, lets the window settle for 300 ms (events
/// keep flowing), shows the dialog modally and then any answer of the report address. A report
/// asked for while one is open is not shown again (the error is in the logs).
void ShowExceptionReport(const std::string& text);

/// Makes ShowExceptionReport the application's error dialog and TExceptionStat's report, called
/// on the UI thread whichever thread asks.
void InstallExceptionReport();

}  // namespace ferrox
