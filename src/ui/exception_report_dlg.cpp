/*
 * Builds and runs the error-report dialog. ShowExceptionReport first takes a screenshot of the
 * active window and lets events run briefly. It then shows TExceptionReportDlg modally, and
 * afterwards any text the report address answered. The dialog gathers its fields through
 * ReportFields; SendReport saves them locally when no endpoint is configured and posts them
 * otherwise, then clears the debug log if the report included it. InstallExceptionReport points
 * the application's error dialog and TExceptionStat's hook at ShowExceptionReport through
 * CallOnUiThread.
 */
#include "ui/exception_report_dlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QEventLoop>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSysInfo>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <exception>
#include <iostream>

#include "app/app.h"
#include "base/global_store.h"
#include "log/debug_helper.h"
#include "log/exception_stat.h"
#include "log/log.h"
#include "platform/special_folders.h"
#include "ui/background_task.h"
#include "ui/desktop.h"
#include "ui/message_box.h"

namespace ferrox {

namespace {

constexpr const char* kCaption = "Error Message";
constexpr const char* kNotice = "Report error and search the solution";
constexpr int kSettleMs = 300;
constexpr int kScreenshotQuality = 70;
// The screenshot is scaled to fit within 560×240, keeping proportions: a 1120×960 picture becomes
// 280×240. The log's minimum width reuses the 560.
const QSize kThumbnailSize(560, 240);

QString EnvironmentInfo() {
  // Empty when there is no TApp instance, so the os_version and info fields then carry no system
  // data.
  return TApp::HasInstance() ? QString::fromStdString(TApp::Instance().GetEnvironmentInfo())
                             : QString();
}

// A pause that keeps the event loop running, so the window repaints meanwhile.
void Settle(int milliseconds) {
  QEventLoop loop;
  QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
  loop.exec();
}

}  // namespace

TExceptionReportDlg::TExceptionReportDlg(const QString& errorText, const QString& screenshotFile,
                                         QWidget* parent)
    : QDialog(parent), errorText_(errorText), screenshotFile_(screenshotFile) {
  setObjectName("ExceptionReportDlg");
  setWindowTitle(kCaption);

  auto* frame = new QFrame(this);
  frame->setObjectName("pnlMessage");
  frame->setFrameShape(QFrame::StyledPanel);
  // The caption may shorten the error to a category, and the tooltip repeats that caption. The
  // full text still goes out in the msg and info fields.
  lblMessage_ = new QLabel(MessageCaption(errorText), frame);
  lblMessage_->setObjectName("lblMessage");
  lblMessage_->setToolTip(lblMessage_->text());
  lblMessage_->setWordWrap(true);
  // Plain text, so markup characters in an error message show as typed.
  lblMessage_->setTextFormat(Qt::PlainText);
  lblMessage_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  lblNotice_ = new QLabel(QString("<a href=\"report\">%1</a>").arg(kNotice), frame);
  lblNotice_->setObjectName("lblNotice");
  lblNotice_->setToolTip(kNotice);
  lblNotice_->setAccessibleName(kNotice);
  lblNotice_->setCursor(Qt::PointingHandCursor);
  lblNotice_->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
  // The notice link sends and then closes the dialog whatever the outcome, whereas the Send Report
  // button closes it only on success.
  connect(lblNotice_, &QLabel::linkActivated, this, [this] {
    SendReport();
    accept();
  });
  auto* frameLayout = new QVBoxLayout(frame);
  frameLayout->addWidget(lblMessage_);
  frameLayout->addWidget(lblNotice_);

  chkIncludeScreenshot_ = new QCheckBox("Include Screenshot", this);
  chkIncludeScreenshot_->setObjectName("chkIncludeScreenshot");
  imgScreenshot_ = new QToolButton(this);
  imgScreenshot_->setObjectName("imgScreenshot");
  imgScreenshot_->setAccessibleName("Screenshot");
  imgScreenshot_->setToolTip("Open the screenshot");
  imgScreenshot_->setAutoRaise(true);
  imgScreenshot_->setCursor(Qt::PointingHandCursor);
  QPixmap picture(screenshotFile);
  // A path that does not load as a picture counts as no screenshot. The box is then unchecked and
  // disabled and the thumbnail hidden, so ReportFields never adds the screenshot field.
  const bool hasScreenshot = !screenshotFile.isEmpty() && !picture.isNull();
  if (hasScreenshot) {
    QPixmap thumbnail =
        picture.scaled(kThumbnailSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    imgScreenshot_->setIcon(thumbnail);
    imgScreenshot_->setIconSize(thumbnail.size());
  }
  connect(imgScreenshot_, &QToolButton::clicked, this, &TExceptionReportDlg::OpenScreenshot);
  chkIncludeScreenshot_->setChecked(hasScreenshot);
  chkIncludeScreenshot_->setEnabled(hasScreenshot);
  imgScreenshot_->setVisible(hasScreenshot);
  // With the fixed-size constraint, hiding the thumbnail or the log shrinks the dialog.
  connect(chkIncludeScreenshot_, &QCheckBox::toggled, imgScreenshot_, &QWidget::setVisible);

  chkIncludeLog_ = new QCheckBox("Include Log", this);
  chkIncludeLog_->setObjectName("chkIncludeLog");
  chkIncludeLog_->setChecked(true);
  memLog_ = new QPlainTextEdit(this);
  memLog_->setObjectName("memLog");
  memLog_->setAccessibleName("Log");
  memLog_->setReadOnly(true);
  memLog_->setLineWrapMode(QPlainTextEdit::NoWrap);
  memLog_->setMinimumSize(kThumbnailSize.width(), 160);
  // Windows line ends become "\n" for display only; the log field that is sent reads the debug log
  // again, unchanged.
  memLog_->setPlainText(QString::fromStdString(TDebugHelper::DebugLogText()).replace("\r\n", "\n"));
  memLog_->moveCursor(QTextCursor::End);
  connect(chkIncludeLog_, &QCheckBox::toggled, memLog_, &QWidget::setVisible);

  btnSendReport_ = new QPushButton("Send Report", this);
  btnSendReport_->setObjectName("btnSendReport");
  btnSendReport_->setDefault(true);
  btnClose_ = new QPushButton("Close", this);
  btnClose_->setObjectName("btnClose");
  connect(btnSendReport_, &QPushButton::clicked, this, [this] {
    if (SendReport()) accept();
  });
  connect(btnClose_, &QPushButton::clicked, this, &QDialog::reject);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btnSendReport_);
  buttons->addWidget(btnClose_);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(frame);
  layout->addWidget(chkIncludeScreenshot_);
  layout->addWidget(imgScreenshot_, 0, Qt::AlignHCenter);
  layout->addWidget(chkIncludeLog_);
  layout->addWidget(memLog_);
  layout->addLayout(buttons);
  // A fixed dialog that grows and shrinks with what the check boxes show.
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

QString TExceptionReportDlg::MessageCaption(const QString& errorText) {
  // Checked in order: the prefix "Assertion failure", the prefix "Access violation", then "UniDAC"
  // anywhere in the text. For example, "Access violation at ..." becomes "Memory Error".
  if (errorText.startsWith("Assertion failure")) return "Assertion failure";
  if (errorText.startsWith("Access violation")) return "Memory Error";
  if (errorText.contains("UniDAC")) return "Database Error";
  return errorText;
}

TReportFields TExceptionReportDlg::ReportFields() const {
  const QString environment = EnvironmentInfo();
  // os_version is the environment text up to its first "\r\n". info repeats the error together
  // with the whole environment text.
  TReportFields fields = {
      {"app_name", "MysqlFerrox"},
      {"os_version", environment.section("\r\n", 0, 0)},
      {"app_version", QString("%1 (%2)").arg(FERROX_VERSION, QSysInfo::buildCpuArchitecture())},
      {"info", "Exception: " + errorText_ + "\r\n\r\nSystem Info: " + environment},
      {"msg", errorText_},
  };
  // These are pushed after the fixed five fields, so the screenshot and the log come last, in that
  // order.
  if (chkIncludeScreenshot_->isChecked()) fields.push_back({"screenshot", screenshotFile_});
  if (chkIncludeLog_->isChecked()) {
    fields.push_back({"log", QString::fromStdString(TDebugHelper::DebugLogText())});
  }
  return fields;
}

bool TExceptionReportDlg::SendReport() {
  const TReportFields fields = ReportFields();
  const TConfigIni& config = GlobalStore().Config;
  try {
    // An empty ReportEndpoint selects the local save. The report then counts as out, and the user
    // is told the folder and the support address.
    if (config.ReportEndpoint.empty()) {
      const QString root = QString::fromStdString(GetAppDataFolder("MysqlFerrox")) + "reports";
      const QString folder = SaveReportLocally(fields, root);
      Messages().Information(
          this, kCaption,
          "No address for error reports is set up (config.ini, section [Report], key "
          "Endpoint), so the report was saved in:\n" +
              folder + "\nPlease send its files to " + QString::fromStdString(config.SupportEmail) +
              ".");
    } else {
      TPostResult result = PostReport(QUrl(QString::fromStdString(config.ReportEndpoint)), fields);
      if (!result.Sent) {
        Messages().Error(this, kCaption, "The report could not be sent: " + result.Error);
        return false;
      }
      // Only a successful post records the answer; the local save leaves response_ as it was.
      response_ = result.Response;
    }
  } catch (const std::exception& error) {
    Messages().Error(this, kCaption, QString::fromStdString(error.what()));
    return false;
  }
  // Lines already reported are not sent again with the next report.
  if (chkIncludeLog_->isChecked()) TDebugHelper::ClearDebugLog();
  return true;
}

void TExceptionReportDlg::OpenScreenshot() {
  if (!Desktop().Open(QUrl::fromLocalFile(screenshotFile_))) {
    Messages().Error(this, kCaption, "No program is set up to open " + screenshotFile_ + ".");
  }
}

QString TakeScreenshot() {
  QWidget* window = QApplication::activeWindow();
  if (!window) return {};
  const QPixmap picture = window->grab();
  if (picture.isNull()) return {};
  try {
    const QString file = QString::fromStdString(GetAppDataFolder("MysqlFerrox")) + "screenshot.jpg";
    // Failures of GetAppDataFolder or of the save are only logged, and the report then goes
    // without a screenshot.
    if (picture.save(file, "JPG", kScreenshotQuality)) return file;
    GetLogger("Global").Debug("Cannot save the screenshot " + file.toStdString());
  } catch (const std::exception& error) {
    GetLogger("Global").Debug(std::string("Cannot save the screenshot: ") + error.what());
  }
  return {};
}

void ShowExceptionReport(const std::string& text) {
  // Without a QApplication no dialog can be built, so the text goes to standard error.
  if (!QApplication::instance()) {
    std::cerr << kCaption << ": " << text << '\n';
    return;
  }
  // Blocks a second report while one is open, for example an error raised inside the dialog's own
  // event loop. The flag is reset on both normal and exceptional exit, so later errors are
  // reported again.
  static bool showing = false;
  if (showing) return;
  showing = true;
  try {
    const QString screenshot = TakeScreenshot();
    Settle(kSettleMs);
    QString response;
    {
      TExceptionReportDlg dialog(QString::fromStdString(text), screenshot);
      dialog.exec();
      response = dialog.Response();
    }
    if (!response.isEmpty()) Messages().Information(nullptr, "Web Browser", response);
  } catch (...) {
    showing = false;
    throw;
  }
  showing = false;
}

void InstallExceptionReport() {
  auto show = [](const std::string& text) {
    CallOnUiThread([&text] { ShowExceptionReport(text); });
  };
  // Both hooks get the same lambda, which forwards the text to ShowExceptionReport on the UI
  // thread.
  TApp::ErrorDialog() = show;
  TExceptionStat::ReportHook() = show;
}

}  // namespace ferrox
