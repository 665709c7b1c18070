/*
 * Tests the error report dialog, screenshot capture, the exception hook, the help commands and the
 * about box. The fixture gives each test a private home, recorded message boxes, a default config
 * with no report address and a debug log holding one known line, and it starts exception
 * statistics. NewDialog writes a real JPEG and builds a dialog over it. Tests reach its controls
 * by object name and read the report through ReportFields. Sending either saves the report in a
 * folder or posts it to a one-request local server. RecordingDesktop catches every URL that would
 * have been opened.
 */
#include "ui/exception_report_dlg.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/app.h"
#include "base/global_store.h"
#include "log/debug_helper.h"
#include "log/exception_stat.h"
#include "log/log.h"
#include "platform/special_folders.h"
#include "support/test_env.h"
#include "ui/about_box.h"
#include "ui/desktop.h"
#include "ui/help_commands.h"
#include "ui/support/gui_test_support.h"

namespace ferrox {
namespace {

using testing::RecordingMessages;
using testing::ScopedHome;
using testing::WaitFor;
using testing::WhenModalOpens;

// Records what would have been opened instead of starting a program.
class RecordingDesktop : public TDesktopOpener {
 public:
  // Registers itself as the desktop opener for its lifetime. The destructor resets the opener to
  // nullptr so the global never points at a destroyed recorder.
  RecordingDesktop() { SetDesktop(this); }
  ~RecordingDesktop() override { SetDesktop(nullptr); }
  // Returning true reports a successful open, so the code under test goes on as if a program had
  // started.
  bool Open(const QUrl& url) override {
    opened.push_back(url);
    return true;
  }
  std::vector<QUrl> opened;
};

// A one-request HTTP server on 127.0.0.1 that keeps the request and answers "thanks".
class ReportServer {
 public:
  // Port 0 lets the system choose a free port, which Url reads back through serverPort.
  ReportServer() {
    server_.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&server_, &QTcpServer::newConnection, [this] {
      QTcpSocket* socket = server_.nextPendingConnection();
      // readyRead can fire several times for one request, so bytes accumulate in request and the
      // reply waits until the headers have ended and the whole body is there.
      QObject::connect(socket, &QTcpSocket::readyRead, [this, socket] {
        request += socket->readAll();
        const qsizetype headerEnd = request.indexOf("\r\n\r\n");
        if (headerEnd < 0) return;
        static const QRegularExpression lengthHeader("Content-Length: *(\\d+)",
                                                     QRegularExpression::CaseInsensitiveOption);
        const auto match = lengthHeader.match(QString::fromLatin1(request.left(headerEnd)));
        // It answers only when a Content-Length header is present and the body after the blank
        // line holds that many bytes. Example: header end at 100, 150 bytes received, length 46
        // gives 150 - 100 - 4 = 46, which is not less than 46, so it answers.
        if (!match.hasMatch() || request.size() - headerEnd - 4 < match.captured(1).toLongLong()) {
          return;
        }
        // The body is the six bytes "thanks", which the dialog exposes as its Response. Closing
        // after the reply ends the exchange.
        socket->write("HTTP/1.1 200 OK\r\nContent-Length: 6\r\nConnection: close\r\n\r\nthanks");
        socket->disconnectFromHost();
      });
    });
  }
  QString Url() const { return QString("http://127.0.0.1:%1/report").arg(server_.serverPort()); }
  QByteArray request;

 private:
  QTcpServer server_;
};

// A private home, recorded message boxes, a debug log with one known line and no report
// address; the window run's error log exists as it does in the window.
class ExceptionReportTest : public ::testing::Test {
 protected:
  // Config is saved and then replaced by a default TConfigIni, so no report address is set. The
  // debug log is cleared before the known line is written, so that line is the one tests look for
  // in the memo and the sent log.
  void SetUp() override {
    savedConfig_ = GlobalStore().Config;
    GlobalStore().Config = TConfigIni{};
    TDebugHelper::ClearDebugLog();
    GetLogger("Global").Debug("what happened before");
    TExceptionStat::Start();
  }
  // Undoes SetUp in reverse and clears the report hook and error dialog that tests may have
  // installed, so no test leaves them set for the next one.
  void TearDown() override {
    TExceptionStat::Stop();
    TExceptionStat::ReportHook() = nullptr;
    TApp::ErrorDialog() = nullptr;
    GlobalStore().Config = savedConfig_;
  }

  // A dialog over a real screenshot file.
  std::unique_ptr<TExceptionReportDlg> NewDialog(const QString& text = "Something broke") {
    // A 64x48 solid image saved as JPEG at quality 70 gives a file that image readers accept,
    // placed in the application's data folder.
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    screenshot_ = QString::fromStdString(GetAppDataFolder("MysqlFerrox")) + "screenshot.jpg";
    picture.save(screenshot_, "JPG", 70);
    return std::make_unique<TExceptionReportDlg>(text, screenshot_);
  }

  // A missing field yields "(missing)", a value no real field holds, so tests can tell an absent
  // field from an empty one.
  static QString FieldValue(const TReportFields& fields, const QString& name) {
    for (const auto& field : fields) {
      if (field.Name == name) return field.Value;
    }
    return "(missing)";
  }

  ScopedHome home_;
  RecordingMessages messages_;
  TConfigIni savedConfig_;
  QString screenshot_;
};

TEST_F(ExceptionReportTest, MessageLabelNamesKnownKindsAndShowsOtherTextsAsTheyAre) {
  // Texts that begin with a known kind get that kind as the caption. Other texts are shown
  // unchanged. The last case shows that a kind appearing later in the text is not recognised.
  const std::pair<const char*, const char*> cases[] = {
      {"Assertion failure (unit.pas, line 3)", "Assertion failure"},
      {"Access violation at address 0040", "Memory Error"},
      {"UniDAC: lost connection", "Database Error"},
      {"Table `a` doesn't exist", "Table `a` doesn't exist"},
      {"An Access violation later in the text", "An Access violation later in the text"},
  };
  for (const auto& [text, caption] : cases) {
    auto dialog = NewDialog(text);
    auto* label = dialog->findChild<QLabel*>("lblMessage");
    ASSERT_NE(label, nullptr);
    // Label text and tooltip are both checked, since both carry the caption.
    EXPECT_EQ(label->text(), caption) << text;
    EXPECT_EQ(label->toolTip(), caption) << text;
    // The report always carries the full text.
    EXPECT_EQ(FieldValue(dialog->ReportFields(), "msg"), text);
    // The info field begins with "Exception: " followed by the full text, even when the label
    // shows only the kind.
    EXPECT_TRUE(
        FieldValue(dialog->ReportFields(), "info").startsWith(QString("Exception: ") + text))
        << text;
  }
}

TEST_F(ExceptionReportTest, ControlsHaveTheirCaptionsAndBoxesGovernWhatTheReportHolds) {
  auto dialog = NewDialog();
  EXPECT_EQ(dialog->windowTitle(), "Error Message");
  auto* notice = dialog->findChild<QLabel*>("lblNotice");
  auto* includeScreenshot = dialog->findChild<QCheckBox*>("chkIncludeScreenshot");
  auto* includeLog = dialog->findChild<QCheckBox*>("chkIncludeLog");
  auto* memo = dialog->findChild<QPlainTextEdit*>("memLog");
  auto* send = dialog->findChild<QPushButton*>("btnSendReport");
  // ASSERT stops the test here, so the later lines never dereference a missing control.
  ASSERT_TRUE(notice && includeScreenshot && includeLog && memo && send);
  ASSERT_NE(dialog->findChild<QPushButton*>("btnClose"), nullptr);
  EXPECT_EQ(notice->accessibleName(), "Report error and search the solution");
  EXPECT_TRUE(send->isDefault());
  EXPECT_TRUE(memo->isReadOnly());
  EXPECT_TRUE(memo->toPlainText().contains("what happened before"));

  TReportFields fields = dialog->ReportFields();
  std::vector<QString> names;
  for (const auto& field : fields) names.push_back(field.Name);
  // The fields come in this fixed order, with screenshot and log last while both boxes are
  // checked.
  EXPECT_EQ(names, (std::vector<QString>{"app_name", "os_version", "app_version", "info", "msg",
                                         "screenshot", "log"}));
  EXPECT_EQ(FieldValue(fields, "app_name"), "MysqlFerrox");
  EXPECT_EQ(FieldValue(fields, "screenshot"), screenshot_);
  EXPECT_TRUE(FieldValue(fields, "info").contains("\r\n\r\nSystem Info: "));
  EXPECT_TRUE(FieldValue(fields, "info").contains("System Language: "));

  // Showing comes first because isVisible is false for every widget of a window that was never
  // shown, so the hidden checks below would pass whatever the boxes did.
  dialog->show();
  includeScreenshot->setChecked(false);
  includeLog->setChecked(false);
  EXPECT_FALSE(memo->isVisible());
  EXPECT_FALSE(dialog->findChild<QToolButton*>("imgScreenshot")->isVisible());
  fields = dialog->ReportFields();
  // Unchecking removes the screenshot and log fields outright rather than leaving them empty.
  EXPECT_EQ(FieldValue(fields, "screenshot"), "(missing)");
  EXPECT_EQ(FieldValue(fields, "log"), "(missing)");
}

TEST_F(ExceptionReportTest, ScreenshotOfTheActiveWindowIsAJpegAndClickingItOpensIt) {
  QWidget window;
  window.resize(200, 120);
  window.show();
  window.activateWindow();
  // TakeScreenshot captures the active window, so the test waits until this window is active
  // before taking it.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  const QString file = TakeScreenshot();
  EXPECT_EQ(file, QString::fromStdString(AppDataRoot()) + "/MysqlFerrox/screenshot.jpg");
  QImageReader reader(file);
  EXPECT_EQ(reader.format(), "jpeg");
  // The saved image has the same size as a grab of the window, which shows the window itself was
  // captured.
  EXPECT_EQ(reader.size(), window.grab().size());

  RecordingDesktop desktop;
  TExceptionReportDlg dialog("x", file);
  EXPECT_TRUE(dialog.findChild<QCheckBox*>("chkIncludeScreenshot")->isChecked());
  // Clicking the thumbnail goes through the desktop opener with a file URL of the screenshot.
  QTest::mouseClick(dialog.findChild<QToolButton*>("imgScreenshot"), Qt::LeftButton);
  ASSERT_EQ(desktop.opened.size(), 1u);
  EXPECT_EQ(desktop.opened[0].toLocalFile(), file);
}

TEST_F(ExceptionReportTest, WithoutAnActiveWindowThereIsNoScreenshotToInclude) {
  // With no active window, the screenshot box starts unchecked.
  TExceptionReportDlg dialog("x", TakeScreenshot());
  EXPECT_FALSE(dialog.findChild<QCheckBox*>("chkIncludeScreenshot")->isChecked());
  // Six fields instead of seven: only the screenshot field is left out.
  EXPECT_EQ(dialog.ReportFields().size(), 6u) << "no screenshot field";
}

TEST_F(ExceptionReportTest, SendReportWithoutAddressSavesTheReportAndSaysWhere) {
  // SetUp left ReportEndpoint empty, so pressing Send saves the report locally and shows one
  // information message that names the folder.
  auto dialog = NewDialog("Access violation at address 0040");
  QTest::mouseClick(dialog->findChild<QPushButton*>("btnSendReport"), Qt::LeftButton);
  ASSERT_EQ(messages_.shown.size(), 1u);
  EXPECT_EQ(messages_.shown[0].Kind, "information");
  const QString text = messages_.shown[0].Text;
  // The folder is taken from the first line of the message that starts with "/", which is an
  // absolute path between two newlines.
  static const QRegularExpression folderLine("\n(/[^\n]*)\n");
  const QString folder = folderLine.match(text).captured(1);
  EXPECT_TRUE(folder.startsWith(QString::fromStdString(AppDataRoot()) + "/MysqlFerrox/reports/"))
      << text.toStdString();
  QFile report(folder + "/report.txt");
  ASSERT_TRUE(report.open(QIODevice::ReadOnly)) << folder.toStdString();
  const QString saved = QString::fromUtf8(report.readAll());
  // The saved file writes each field as a bracketed name line followed by its value. The
  // screenshot field holds only the file name, because the image is copied next to report.txt.
  EXPECT_TRUE(saved.contains("[msg]\nAccess violation at address 0040\n"));
  EXPECT_TRUE(saved.contains("[screenshot]\nscreenshot.jpg\n"));
  EXPECT_TRUE(saved.contains("what happened before"));
  EXPECT_EQ(QImageReader(folder + "/screenshot.jpg").format(), "jpeg");
  // Saving counts as sending, so the dialog is accepted.
  EXPECT_EQ(dialog->result(), QDialog::Accepted);
}

TEST_F(ExceptionReportTest, SendReportPostsTheFieldsToTheConfiguredAddress) {
  ReportServer server;
  GlobalStore().Config.ReportEndpoint = server.Url().toStdString();
  auto dialog = NewDialog("UniDAC: lost connection");
  // SendReport is called directly and returns true on success. Response then holds the server's
  // body.
  ASSERT_TRUE(dialog->SendReport());
  EXPECT_EQ(dialog->Response(), "thanks");
  EXPECT_TRUE(messages_.shown.empty());
  const QByteArray& request = server.request;
  EXPECT_TRUE(request.startsWith("POST /report ")) << request.left(80).toStdString();
  EXPECT_TRUE(request.contains("multipart/form-data; boundary="));
  // Every text field is sent as its own form-data part. The screenshot goes as a file part,
  // checked below.
  for (const char* name : {"app_name", "os_version", "app_version", "info", "msg", "log"}) {
    EXPECT_TRUE(request.contains(QByteArray("form-data; name=\"") + name + "\"\r\n")) << name;
  }
  EXPECT_TRUE(request.contains("Content-Transfer-Encoding: 8bit"));
  EXPECT_TRUE(request.contains("form-data; name=\"screenshot\"; filename=\"screenshot.jpg\""));
  // Either capitalisation of the content-type header is accepted.
  EXPECT_TRUE(request.contains("content-type: image/jpeg") ||
              request.contains("Content-Type: image/jpeg"));
  // The msg value sits between its part headers and the next boundary, ending in CRLF.
  EXPECT_TRUE(request.contains("\r\n\r\nUniDAC: lost connection\r\n--"));
}

TEST_F(ExceptionReportTest, AFailedPostIsShownAndTheDialogStaysOpen) {
  // Binding a port and closing it again yields an address where nothing listens, so the post fails
  // at once.
  QTcpServer closed;
  closed.listen(QHostAddress::LocalHost, 0);
  const quint16 port = closed.serverPort();
  closed.close();  // nobody listens there any more
  GlobalStore().Config.ReportEndpoint = QString("http://127.0.0.1:%1/").arg(port).toStdString();
  auto dialog = NewDialog();
  dialog->show();
  QTest::mouseClick(dialog->findChild<QPushButton*>("btnSendReport"), Qt::LeftButton);
  ASSERT_EQ(messages_.shown.size(), 1u);
  EXPECT_EQ(messages_.shown[0].Kind, "error");
  EXPECT_TRUE(messages_.shown[0].Text.startsWith("The report could not be sent: "));
  // On failure the error is shown and the dialog stays open so the user can retry. The debug log
  // is left as it was.
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_TRUE(TDebugHelper::DebugLogText().find("what happened before") != std::string::npos)
      << "a log that was not sent is kept";
}

TEST_F(ExceptionReportTest, SendingWithIncludeLogEmptiesTheDebugLogAndWithoutKeepsIt) {
  // Each pass rebuilds the debug log with the known line, so the result of one pass cannot leak
  // into the next.
  for (bool includeLog : {true, false}) {
    TDebugHelper::ClearDebugLog();
    GetLogger("Global").Debug("what happened before");
    auto dialog = NewDialog();
    dialog->findChild<QCheckBox*>("chkIncludeLog")->setChecked(includeLog);
    ASSERT_TRUE(dialog->SendReport());
    // With the log included, a successful send empties the debug log. Without it, the known line
    // is still there.
    EXPECT_EQ(TDebugHelper::DebugLogText().find("what happened before") == std::string::npos,
              includeLog)
        << includeLog;
  }
}

TEST_F(ExceptionReportTest, ReportIfAnyShowsTheDialogOnceAfterAnErrorAndTheNextRunStartsClean) {
  // InstallExceptionReport is needed so that ReportIfAny shows the dialog. The dialog is modal, so
  // the callback registered by WhenModalOpens closes it to let the call return.
  InstallExceptionReport();
  int shown = 0;
  QString message;
  auto closeReport = [&](QWidget* dialog) {
    ++shown;
    message = dialog->findChild<QLabel*>("lblMessage")->text();
    // Closing through btnClose rather than reject exercises the dialog's own close button.
    QTest::mouseClick(dialog->findChild<QPushButton*>("btnClose"), Qt::LeftButton);
  };
  // No error has been logged yet, so no dialog is shown.
  TExceptionStat::ReportIfAny("Convert Has Exception.");
  EXPECT_EQ(shown, 0) << "a copy without errors shows nothing";

  GetLogger("Global").Error("row 3 rejected");
  // Registered before the call, because ReportIfAny blocks inside the modal dialog until the
  // callback closes it.
  WhenModalOpens(closeReport);
  TExceptionStat::ReportIfAny("Convert Has Exception.");
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(message, "Convert Has Exception.");
  // The first report cleared the error log, so the same call now shows nothing.
  TExceptionStat::ReportIfAny("Convert Has Exception.");
  EXPECT_EQ(shown, 1) << "the next copy starts with an empty error log";
}

TEST_F(ExceptionReportTest, TheExceptionHookShowsTheReportInTheWindowRunOnly) {
  InstallExceptionReport();
  TApp& app = TApp::Instance();
  // GuiMode belongs to the shared TApp instance, so its value is saved and put back after the
  // window-run case.
  const bool wasGui = app.GuiMode;
  int shown = 0;
  auto closeReport = [&](QWidget* dialog) {
    ++shown;
    // The dialog shows "Memory Error" because the text starts with "Access violation", as the
    // first test's table shows.
    EXPECT_EQ(dialog->findChild<QLabel*>("lblMessage")->text(), "Memory Error");
    QTest::mouseClick(dialog->findChild<QPushButton*>("btnClose"), Qt::LeftButton);
  };
  app.GuiMode = false;
  // With GuiMode off the hook shows nothing, and no modal callback is registered for this call.
  app.HandleException("Access violation in the command line");
  EXPECT_EQ(shown, 0);

  app.GuiMode = true;
  WhenModalOpens(closeReport);
  app.HandleException("Access violation at address 0040");
  app.GuiMode = wasGui;
  EXPECT_EQ(shown, 1);
  // After the dialog closes, the error log is empty, so a later ReportIfAny would show nothing.
  EXPECT_FALSE(TExceptionStat::HasErrors()) << "the hook clears the error log";
}

TEST_F(ExceptionReportTest, TheSettlingPauseKeepsEventsFlowing) {
  InstallExceptionReport();
  int ticks = 0;
  QTimer ticker;
  QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
  // Over a 300 ms pause a 20 ms timer could fire about 15 times. The test asks for at least 5,
  // which a blocking sleep would not allow.
  ticker.start(20);
  // The dialog is rejected as soon as it opens, so the test measures only the pause before it.
  WhenModalOpens([](QWidget* dialog) { static_cast<QDialog*>(dialog)->reject(); });
  TExceptionStat::ShowReport("x");
  // The report waits 300 ms before its dialog: a timer of 20 ms keeps firing meanwhile.
  EXPECT_GE(ticks, 5);
}

TEST(HelpCommands, EveryHelpPageAndEveryLinkInThemExists) {
  // Every listed help topic must open, must load nothing through a URL scheme, and each relative
  // href or src must name an existing file relative to the page's own folder.
  const QDir folder(QString::fromStdString(HelpFolder()));
  // The capture stops at '#' or ':', so a fragment is dropped. Example: href="a/b.html#x" checks
  // a/b.html. Values holding ':' are not captured; the outside check below rejects those with a
  // lowercase scheme.
  static const QRegularExpression link("(?:href|src)=\"([^\"#:]+)(?:#[^\"]*)?\"");
  for (const std::string& topic : HelpTopics()) {
    const QString page = folder.filePath(QString::fromStdString(topic));
    QFile file(page);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << topic;
    const QString html = QString::fromUtf8(file.readAll());
    static const QRegularExpression outside("(?:src|href)=\"[a-z]+:");
    EXPECT_FALSE(html.contains(outside)) << topic << " needs nothing from outside";
    for (auto it = link.globalMatch(html); it.hasNext();) {
      const QString target = it.next().captured(1);
      EXPECT_TRUE(QFileInfo::exists(QFileInfo(page).dir().filePath(target)))
          << topic << " links to " << target.toStdString();
    }
  }
}

TEST(HelpCommands, ContentOpensTheContentsPageThroughTheDesktop) {
  RecordingMessages messages;
  RecordingDesktop desktop;
  // Both help commands open local files through the desktop, the contents page first and then the
  // logon topic's page.
  OpenHelpContents();
  OpenHelpTopic(help_topic::kLogon);
  ASSERT_EQ(desktop.opened.size(), 2u);
  EXPECT_EQ(desktop.opened[0].toLocalFile(), QString::fromStdString(HelpFolder()) + "/index.html");
  EXPECT_EQ(desktop.opened[1].toLocalFile(),
            QString::fromStdString(HelpFolder()) + "/logon/mysql_logon.html");
  // A successful open shows no message.
  EXPECT_TRUE(messages.shown.empty());
}

TEST(HelpCommands, HomepageAndSupportMailUseTheConfiguredAddresses) {
  RecordingMessages messages;
  RecordingDesktop desktop;
  // The config is saved and restored before the ASSERT, so a failing check, which returns early,
  // still leaves the global config as it was.
  const TConfigIni saved = GlobalStore().Config;
  GlobalStore().Config.Homepage = "https://h.test/ferrox";
  GlobalStore().Config.SupportEmail = "help@h.test";
  OpenHomepage();
  OpenSupportEmail();
  GlobalStore().Config = saved;
  ASSERT_EQ(desktop.opened.size(), 2u);
  EXPECT_EQ(desktop.opened[0], QUrl("https://h.test/ferrox"));
  // The support address is opened as a mailto URL whose path is the configured address.
  EXPECT_EQ(desktop.opened[1].scheme(), "mailto");
  EXPECT_EQ(desktop.opened[1].path(), "help@h.test");
}

TEST(HelpCommands, OpenExceptionFileOpensTheLogTheWindowRunWrites) {
  ScopedHome home;
  RecordingMessages messages;
  RecordingDesktop desktop;
  // Before any error: the folder is made and the user is told nothing was logged yet.
  OpenExceptionFile();
  // The folder is the application's data root joined with TApp's AppName.
  const std::string folder = AppDataRoot() + "/" + TApp::Instance().AppName;
  EXPECT_TRUE(std::filesystem::is_directory(folder));
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_TRUE(desktop.opened.empty());

  // The window run's file log writes to the folder named after the program file.
  testing::WriteFileText(folder + "/exception.log", "[x] [error]\tbroken\r\n");
  // Once the log file exists, the same command opens it as a local file.
  OpenExceptionFile();
  ASSERT_EQ(desktop.opened.size(), 1u);
  EXPECT_EQ(desktop.opened[0].toLocalFile().toStdString(), folder + "/exception.log");
}

TEST(HelpCommands, OpenExceptionFileSaysWhenTheFolderCannotBeMade) {
  ScopedHome home;
  RecordingMessages messages;
  RecordingDesktop desktop;
  // The data root is created, but a plain file takes the folder's name, so making the folder
  // fails.
  std::filesystem::create_directories(AppDataRoot());
  testing::WriteFileText(AppDataRoot() + "/" + TApp::Instance().AppName, "a file in the way");
  OpenExceptionFile();
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].Kind, "error");
  // The error message begins with "Cannot create \"" followed by the path it could not make, and
  // nothing is opened.
  EXPECT_TRUE(messages.shown[0].Text.startsWith("Cannot create \""));
  EXPECT_TRUE(desktop.opened.empty());
}

TEST(HelpCommands, UpdateCheckSaysNoServerIsConfigured) {
  RecordingMessages messages;
  // Starting the check and then showing its result yields a single message titled Check Update.
  StartUpdateCheck();
  ShowUpdateCheck();
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].Title, "Check Update");
  EXPECT_TRUE(messages.shown[0].Text.contains("No update server is configured"));
}

TEST(AboutBox, NamesVersionLicenceAndTheLibrariesInUse) {
  QString title, license;
  std::vector<QString> libraries;
  // The about box is modal, so the callback reads its controls and then accepts it so ShowAboutBox
  // returns.
  WhenModalOpens([&](QWidget* dialog) {
    title = dialog->windowTitle();
    license = dialog->findChild<QLabel*>("lblLicense")->text();
    for (const char* name : {"Qt", "MariaDB Connector/C", "libssh", "PCRE2", "Nettle", "{fmt}"}) {
      auto* label = dialog->findChild<QLabel*>(QString("lblLibrary_") + name);
      // An absent label is recorded as "(missing)", which fails the version check below with the
      // library name visible.
      libraries.push_back(label ? label->text() : "(missing)");
    }
    static_cast<QDialog*>(dialog)->accept();
  });
  ShowAboutBox();
  EXPECT_EQ(title, "About MysqlFerrox");
  EXPECT_EQ(license, "MIT License");
  ASSERT_EQ(libraries.size(), 6u);
  // The Qt entry is the version of the Qt library running the test, as qVersion reports it.
  EXPECT_EQ(libraries[0], qVersion());
  // Each library entry must begin with a major.minor number such as "6.5".
  static const QRegularExpression version("^\\d+\\.\\d+");
  for (const QString& text : libraries) {
    EXPECT_TRUE(version.match(text).hasMatch()) << text.toStdString();
  }
}

}  // namespace
}  // namespace ferrox
