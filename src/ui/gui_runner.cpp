#include "ui/gui_runner.h"

#include <QIcon>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <memory>

#include "app/app.h"
#include "ui/background_task.h"
#include "ui/exception_report_dlg.h"
#include "ui/help_commands.h"
#include "ui/main_form.h"
#include "ui/register_gui_classes.h"
#include "ui/stop_signal_watcher.h"

namespace ferrox {

namespace {

constexpr const char* kNoDisplayHint =
    "Start it on a desktop, or give arguments for a command-line run (mysqlferrox --help).";

bool HasEnvironment(const char* name) {
  const char* value = std::getenv(name);
  return value && *value;
}

// Qt ends the process with abort() when it cannot reach the display it was told to use; the
// program says why and ends with the usage status instead.
void FatalDisplayHandler(QtMsgType type, const QMessageLogContext&, const QString& message) {
  if (type == QtFatalMsg) {
    std::cerr << "mysqlferrox: cannot open the window: " << message.toStdString() << "\n"
              << kNoDisplayHint << '\n';
    std::_Exit(kExitUsage);
  }
  if (type != QtDebugMsg && type != QtInfoMsg) std::cerr << message.toStdString() << '\n';
}

int RunWindow(TDBFerrox& app) {
  std::string missing = MissingDisplayReason();
  if (!missing.empty()) {
    std::cerr << "mysqlferrox: cannot open the window: " << missing << "\n"
              << kNoDisplayHint << '\n';
    return kExitUsage;
  }
  QtMessageHandler previous = qInstallMessageHandler(FatalDisplayHandler);
  static int argc = 1;
  static char name[] = "mysqlferrox";
  static char* argv[] = {name, nullptr};
  TFerroxApplication application(argc, argv);
  qInstallMessageHandler(previous);
  QApplication::setApplicationName("MysqlFerrox");
  RegisterGuiClasses();
  StartUpdateCheck();
  int status = 0;
  {
    TMainForm mainForm;
    // SIGTERM or SIGINT stops a running copy as Stop does; the window then closes, failed.
    TStopSignalWatcher stopSignals([] { QApplication::exit(kExitFailure); });
    mainForm.show();
    status = QApplication::exec();
    // Work still running (a logon on a slow server) uses the connections the form's sides own.
    WaitForBackgroundWork();
  }
  return status == 0 ? kExitSuccess : kExitFailure;
}

}  // namespace

TFerroxApplication::TFerroxApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool TFerroxApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception& error) {
    if (TApp::HasInstance()) TApp::Instance().HandleException(error.what());
  } catch (...) {
    if (TApp::HasInstance()) TApp::Instance().HandleException("Unknown error.");
  }
  return false;
}

std::string MissingDisplayReason() {
  if (HasEnvironment("QT_QPA_PLATFORM") || HasEnvironment("DISPLAY") ||
      HasEnvironment("WAYLAND_DISPLAY")) {
    return "";
  }
  return "no display is set (neither DISPLAY nor WAYLAND_DISPLAY).";
}

void InstallGuiRunner() {
  TDBFerrox::GuiRunner() = RunWindow;
  InstallExceptionReport();
}

}  // namespace ferrox
