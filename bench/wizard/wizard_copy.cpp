// Runs a "TableToTable" session file in the window's table wizard, as a user does who opens it
// and presses Next on the summary page: the copy runs on the window's own path (a worker
// thread, progress shown on the wizard's page). Prints the seconds from Next until the page's
// Close button is enabled again, for bench/wizard_copy.sh to set beside the command line's.
//
//   bench_wizard_copy SESSION_FILE
// Logs on to the server named in the session file's [SourceDB] and [TargetDB] sections.
// Runs offscreen (QT_QPA_PLATFORM=offscreen) in a HOME of its own.

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>

#include "app/app.h"
#include "app/startup.h"
#include "logon/db_logon.h"
#include "logon/db_object_factory.h"
#include "logon/mysql_db_logon_option.h"
#include "ui/background_task.h"
#include "ui/gui_runner.h"
#include "ui/register_gui_classes.h"
#include "wizard/convert_wizard.h"
#include "wizard/wizard_dlg.h"

namespace ferrox {
namespace {

/// Logs the window's side on to what the session file's section names.
bool LogOn(bool source, const std::string& sessionFile) {
  auto& app = TDBConvertApp::Instance();
  TDBObjectFactory& side = source ? *app.SourceDBObjectFactory() : *app.DestDBObjectFactory();
  auto& options = dynamic_cast<TMysqlDBLogonOption&>(side.GetLogon().GetLogonOption());
  options.LoadFromIni(sessionFile, source ? "SourceDB" : "TargetDB");
  return side.GetLogon().LogonFromOptions("");
}

template <class T>
T& Control(QWidget& page, const char* name) {
  T* control = page.findChild<T*>(name);
  if (!control) {
    std::cerr << "no control " << name << "\n";
    std::exit(1);
  }
  return *control;
}

int RunWizard(const std::string& sessionFile) {
  if (!LogOn(true, sessionFile) || !LogOn(false, sessionFile)) {
    std::cerr << "cannot log on to the session's servers\n";
    return 1;
  }
  std::unique_ptr<TConvertWizard> wizard = NewConvertWizard("TableToTable");
  wizard->StartWithSession(sessionFile);
  QElapsedTimer timer;
  timer.start();
  Control<QPushButton>(wizard->SummaryDlg(), "btnNext").click();
  auto& close = Control<QPushButton>(wizard->ConvertDlg(), "btnClose");
  // The event loop runs as the window's does; a timer looks at the button now and then.
  QEventLoop loop;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
    if (close.isEnabled()) loop.quit();
  });
  poll.start(20);
  loop.exec();
  const double seconds = timer.nsecsElapsed() / 1e9;
  const QString output = Control<QPlainTextEdit>(wizard->ConvertDlg(), "memOutput").toPlainText();
  std::printf("%.3f\n", seconds);
  std::cerr << output.toStdString() << "\n";
  for (TWizardDlg* page : wizard->Pages()) page->hide();
  WaitForBackgroundWork();
  return 0;
}

}  // namespace
}  // namespace ferrox

int main(int argc, char** argv) {
  using namespace ferrox;
  if (argc != 2) {
    std::cerr << "usage: bench_wizard_copy SESSION_FILE\n";
    return 2;
  }
  const std::string session = std::filesystem::absolute(argv[1]).string();
  InitializeProcess();
  RegisterGuiClasses();
  TMysqlFerrox::Create({}, "mysqlferrox");
  int status = 0;
  {
    TFerroxApplication application(argc, argv);
    status = RunWizard(session);
  }
  TMysqlFerrox::FreeInstance();
  return status;
}
