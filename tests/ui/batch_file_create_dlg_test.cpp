// The batch file dialog and the task list against the test server and the user's real
// crontab (saved before each test and put back after it): a saved session becomes a script
// that copies rows, then a daily task that is edited, run now and deleted.
#include "ui/batch_file_create_dlg.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTimeEdit>
#include <QTimer>
#include <QWizard>
#include <filesystem>
#include <fstream>

#include "app/app.h"
#include "base/cmd_line_params.h"
#include "batch/process.h"
#include "batch/task_scheduler.h"
#include "cli_fixture.h"
#include "logon/db_logon_option.h"
#include "ui/background_task.h"
#include "ui/desktop.h"
#include "ui/main_form.h"
#include "ui/support/gui_test_support.h"
#include "ui/task_editor.h"
#include "ui/task_list_form.h"
#include "ui/task_wizard.h"

namespace ferrox::testing {
namespace {

const std::string kForeignLine = "17 3 * * * /usr/local/bin/backup --full  # not ours\n";

/// Runs action once a modal window of that object name is the active one, so nested modal
/// windows can be answered one after the other.
void WhenModalNamed(const QString& name, const std::function<void(QWidget*)>& action) {
  auto* timer = new QTimer(qApp);
  timer->setInterval(20);
  QObject::connect(timer, &QTimer::timeout, timer, [timer, name, action] {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || modal->objectName() != name) return;
    timer->stop();
    timer->deleteLater();
    action(modal);
  });
  QTimer::singleShot(30000, timer, [timer] { timer->deleteLater(); });
  timer->start();
}

class RecordingDesktop : public TDesktopOpener {
 public:
  RecordingDesktop() { SetDesktop(this); }
  ~RecordingDesktop() override { SetDesktop(nullptr); }
  bool Open(const QUrl& url) override {
    opened.push_back(url.toLocalFile().toStdString());
    return true;
  }
  std::vector<std::string> opened;
};

class BatchFileDialog : public CliTest {
 protected:
  void SetUp() override {
    const TProcessResult saved = RunProcess({"crontab", "-l"});
    hadCrontab_ = saved.ExitCode == 0;
    savedCrontab_ = saved.Output;
    scheduler_.WriteCrontab(kForeignLine);
    auto& app = TConvertApp::Instance();
    FillLogon(*app.GetSourceLogonOption(), source_.Schema());
    FillLogon(*app.GetDestLogonOption(), target_.Schema());
    CreateSourceTable("t", 25);
    CreateTargetTable("t");
  }
  void TearDown() override {
    if (hadCrontab_) {
      EXPECT_EQ(RunProcess({"crontab", "-"}, savedCrontab_).ExitCode, 0);
    } else {
      RunProcess({"crontab", "-r"});
    }
  }

  void FillLogon(TDBLogonOption& options, const std::string& schema) const {
    options.LoadFromParams(TCmdLineParams(
        {"mysql_server=" + server_.Host, "mysql_port=" + std::to_string(server_.Port),
         "mysql_username=" + server_.User, "mysql_password=" + server_.Password,
         "mysql_database=" + schema}));
  }

  /// The application's creator, but its scripts start the built program.
  TLogonBatchFileCreator Creator() const {
    auto& app = TConvertApp::Instance();
    return TLogonBatchFileCreator(app.GetSourceLogonOption(), app.GetDestLogonOption(),
                                  FerroxExecutable());
  }

  static QString Cell(const TTaskListForm& list, const std::string& task, int column) {
    for (int row = 0; row < list.List().rowCount(); ++row) {
      if (list.List().item(row, 0)->text().toStdString() == task) {
        return list.List().item(row, column)->text();
      }
    }
    return "(no row)";
  }

  static void WaitForList(TTaskListForm& list, int rows) {
    EXPECT_TRUE(WaitFor([&] { return !list.IsLoading() && list.List().rowCount() == rows; }))
        << list.List().rowCount() << " rows";
  }

  TTaskScheduler scheduler_;
  bool hadCrontab_ = false;
  std::string savedCrontab_;
  RecordingMessages messages_;
  RecordingDesktop desktop_;
};

// Each "..." of the batch file dialog and the task editor's program button put the chosen
// file in their field, asking for a file to read or to write as the field needs.
TEST(BatchFileChoosers, ButtonsPutTheChosenFileInTheirFields) {
  TBatchFileCreateDlg dialog;
  QWidget taskPages;
  TTaskEditor editor;
  for (QWidget* part : {editor.NamePart(), editor.KindPart(), editor.DetailsPart()}) {
    part->setParent(&taskPages);
  }
  const QString scripts = "Shell scripts (*.sh);;All files (*)";
  const struct {
    QWidget* Root;
    const char* Button;
    const char* Field;
    const char* Kind;
    TFileQuestion Asks;
  } cases[] = {
      {&dialog,
       "btnSessionFile",
       "edtSessionFile",
       "open",
       {.Caption = "Session File",
        .Filter = "Session files (*.uld *.ulq *.ula *.uls);;All files (*)"}},
      {&dialog,
       "btnLogFile",
       "edtLogFile",
       "save",
       {.Caption = "Log File",
        .Filter = "Log files (*.log);;All files (*)",
        .DefaultSuffix = "log"}},
      {&dialog,
       "btnReportFile",
       "edtReportFile",
       "save",
       {.Caption = "Report File",
        .Filter = "JSON files (*.json);;All files (*)",
        .DefaultSuffix = "json"}},
      {&dialog,
       "btnBatchFile",
       "edtBatchFile",
       "save",
       {.Caption = "Batch File", .Filter = scripts, .DefaultSuffix = "sh"}},
      {&taskPages,
       "btnProgram",
       "edtProgram",
       "open",
       {.Caption = "Program to run", .Filter = scripts}},
  };
  for (const auto& c : cases) {
    c.Root->findChild<QLineEdit*>(c.Field)->setText("/data/old/" + QString(c.Field));
    CheckFileButton(*c.Root, c.Button, c.Field, c.Kind, c.Asks, "/data/new/" + QString(c.Field));
  }
}

// The batch file dialog reads the crontab for its task list as it opens; closing it before
// that read has ended must leave the read nothing freed to use.
TEST(TaskList, ClosedWhileTheCrontabIsReadFreesNothingInUse) {
  TempDir dir;
  const std::string slowCrontab = dir.File("slow-crontab");
  {
    std::ofstream script(slowCrontab);
    script << "#!/bin/sh\nsleep 0.5\necho '# nothing'\n";
  }
  std::filesystem::permissions(slowCrontab, std::filesystem::perms::owner_all);
  auto list = std::make_unique<TTaskListForm>(std::make_unique<TTaskScheduler>(slowCrontab));
  EXPECT_TRUE(list->IsLoading());
  list.reset();
  EXPECT_TRUE(WaitFor([] { return RunningBackgroundWork() == 0; }, 10000));
}

TEST_F(BatchFileDialog, OkWithoutLogFileCreatesNothingThenCreatesTheScript) {
  const std::string session = WriteTableSession("copy.uld", "t", "t", "");
  auto creator = Creator();
  bool stayedOpen = false;
  QString viewerTitle, viewerText;
  WhenModalNamed("LogonBatchFileCreateDlg", [&](QWidget* dialog) {
    WhenModalNamed("TextViewerForm", [&](QWidget* viewer) {
      viewerTitle = viewer->windowTitle();
      viewerText = viewer->findChild<QPlainTextEdit*>("memLog")->toPlainText();
      qobject_cast<QDialog*>(viewer)->reject();
    });
    auto* log = dialog->findChild<QLineEdit*>("edtLogFile");
    const QString logName = log->text();
    log->clear();
    dialog->findChild<QPushButton*>("btnOK")->click();
    stayedOpen = dialog->isVisible();
    EXPECT_FALSE(std::filesystem::exists(File("copy.sh")));
    log->setText(logName);
    dialog->findChild<QPushButton*>("btnOK")->click();
    if (dialog->isVisible()) qobject_cast<QDialog*>(dialog)->reject();
  });

  EXPECT_TRUE(creator.CreateBatchFile(session));

  EXPECT_TRUE(stayedOpen);
  EXPECT_EQ(messages_.Texts(),
            QStringList({"Please enter log file name.",
                         QString::fromStdString("File " + File("copy.sh") + " Created.")}));
  // The script is shown in the program's own viewer, never handed to the desktop's opener
  // (which may run it).
  EXPECT_TRUE(desktop_.opened.empty());
  EXPECT_EQ(viewerTitle.toStdString(), File("copy.sh"));
  EXPECT_EQ(viewerText.toStdString(), ReadFileText(File("copy.sh")));
  EXPECT_NE(viewerText.indexOf("session="), -1);
}

TEST_F(BatchFileDialog, SessionBecomesAScriptAndADailyTaskThatRunsFromTheList) {
  const std::string session = WriteTableSession("nightly copy.uld", "t", "t", "");
  const std::string script = File("nightly copy.sh");
  auto creator = Creator();
  QString sourceTitle, sourceParams, listedTask;
  WhenModalNamed("LogonBatchFileCreateDlg", [&](QWidget* dialog) {
    sourceTitle = dialog->findChild<QLabel*>("lblSourceKind")->text();
    sourceParams = dialog->findChild<QLabel*>("lblSourceParams")->text();
    WhenModalNamed("NewTaskWizard", [&](QWidget* widget) {
      auto* wizard = qobject_cast<QWizard*>(widget);
      EXPECT_EQ(wizard->findChild<QLineEdit*>("edtProgram")->text().toStdString(), script);
      EXPECT_FALSE(wizard->findChild<QRadioButton*>("rbAtLogon")->isEnabled());
      wizard->findChild<QLineEdit*>("edtTaskName")->setText("Nightly copy");
      wizard->next();
      wizard->findChild<QRadioButton*>("rbDaily")->setChecked(true);
      wizard->next();
      wizard->findChild<QTimeEdit*>("tmeStart")->setTime(QTime(2, 30));
      wizard->button(QWizard::FinishButton)->click();
      // A wizard that did not finish fails the test instead of waiting for ever.
      EXPECT_FALSE(wizard->isVisible()) << messages_.Texts().join("|").toStdString();
      if (wizard->isVisible()) wizard->reject();
    });
    WhenModalNamed("TaskListForm", [&](QWidget* widget) {
      auto* list = static_cast<TTaskListForm*>(widget);
      WaitForList(*list, 1);
      listedTask = Cell(*list, "Nightly copy", 1);
      list->reject();
    });
    dialog->findChild<QPushButton*>("btnSchedule")->click();
  });

  ASSERT_TRUE(creator.CreateBatchFile(session));
  EXPECT_EQ(sourceTitle, "Mysql (Source DB)");
  EXPECT_TRUE(sourceParams.contains("password=\"******\"")) << sourceParams.toStdString();
  EXPECT_FALSE(sourceParams.contains(QString::fromStdString(server_.Password)));
  EXPECT_EQ(listedTask, "At 02:30 every day");

  // The script copies the rows as it stands.
  const ProgramRun run = RunProgram("/bin/sh", {script}, home_.Path());
  ASSERT_EQ(run.ExitStatus, 0) << run.Output;
  EXPECT_TRUE(SameRows("t", "t"));
  const auto task = scheduler_.Tasks().at(0);
  EXPECT_EQ(scheduler_.ReadCrontab(),
            kForeignLine + TaskMarkerLine(task) + "\n" + TaskCronLine(task) + "\n");
  EXPECT_EQ(TaskCronLine(task).rfind("30 2 * * * ", 0), 0U);

  // A second task, so that the list's commands see a choice of rows.
  TScheduledTask other = TTaskScheduler::NewTask("Other", "/bin/true");
  other.RunRecordFile = File("other.lastrun");
  scheduler_.Save(other);

  TTaskListForm list;
  list.show();
  WaitForList(list, 2);
  EXPECT_EQ(list.findChild<QLabel*>("pnlHost")->text().toStdString(),
            " Scheduled tasks on " + TTaskScheduler::HostName());
  auto* properties = list.findChild<QAction*>("actProperties");
  auto* runNow = list.findChild<QAction*>("actRun");
  list.List().selectAll();
  EXPECT_FALSE(properties->isEnabled());
  EXPECT_TRUE(runNow->isEnabled());
  list.List().clearSelection();
  EXPECT_FALSE(runNow->isEnabled());
  list.List().selectRow(0);
  ASSERT_TRUE(properties->isEnabled());

  WhenModalNamed("TaskPropertiesDlg", [](QWidget* dialog) {
    dialog->findChild<QTimeEdit*>("tmeStart")->setTime(QTime(4, 45));
    qobject_cast<QDialog*>(dialog)->accept();
  });
  properties->trigger();
  EXPECT_TRUE(WaitFor([&] { return Cell(list, "Nightly copy", 1) == "At 04:45 every day"; }));
  EXPECT_EQ(TaskCronLine(scheduler_.Tasks().at(0)).rfind("45 4 * * * ", 0), 0U);
  EXPECT_EQ(Cell(list, "Nightly copy", 3), "Never");
  EXPECT_EQ(Cell(list, "Nightly copy", 4), "Has not run");

  // A name in use is replaced only when the user agrees; "No" keeps the wizard on its page.
  {
    TNewTaskWizard wizard(scheduler_, script);
    wizard.restart();
    wizard.findChild<QLineEdit*>("edtTaskName")->setText("Nightly copy");
    messages_.confirmAnswers = {false, true};
    wizard.next();
    EXPECT_EQ(wizard.currentId(), 0);
    wizard.next();
    EXPECT_EQ(wizard.currentId(), 1);
    EXPECT_EQ(messages_.Texts().last(),
              "A task with the name Nightly copy already exists.  Do you want to replace it?");
  }

  // Run now: the task copies again into the emptied target and records its run.
  target_.Connection().ExecSQL("DELETE FROM t");
  list.List().selectRow(0);
  runNow->trigger();
  EXPECT_TRUE(WaitFor([&] { return Cell(list, "Nightly copy", 4) == "Ready" && !list.IsLoading(); },
                      60000));
  EXPECT_NE(Cell(list, "Nightly copy", 3), "Never");
  // The script writes a report beside its log; the list takes the rows from it.
  EXPECT_EQ(Cell(list, "Nightly copy", 6), "Succeeded (0): 25 written, 0 rejected");
  EXPECT_TRUE(SameRows("t", "t"));
  // A report that is broken or gone leaves the exit status alone.
  const std::string report = File("nightly copy.json");
  ASSERT_TRUE(std::filesystem::exists(report));
  WriteFileText(report, "{\"exit_status\": 0, \"items\": [");
  list.Refresh();
  EXPECT_TRUE(WaitFor([&] { return !list.IsLoading(); }));
  EXPECT_EQ(Cell(list, "Nightly copy", 6), "Succeeded (0)");
  std::filesystem::remove(report);
  list.Refresh();
  EXPECT_TRUE(WaitFor([&] { return !list.IsLoading(); }));
  EXPECT_EQ(Cell(list, "Nightly copy", 6), "Succeeded (0)");

  list.List().selectAll();
  list.findChild<QAction*>("actDelete")->trigger();
  EXPECT_EQ(messages_.Texts().last(), "Are you sure you want to delete the selected task(s)?");
  WaitForList(list, 0);
  EXPECT_EQ(scheduler_.ReadCrontab(), kForeignLine);
}

TEST_F(BatchFileDialog, ToolsMenuOpensTheBatchFileDialogAndTheTaskList) {
  TMainForm form;  // never shown, so no logon dialog opens by itself
  QStringList opened;
  auto close = [&opened](QWidget* window) {
    opened << window->objectName();
    qobject_cast<QDialog*>(window)->reject();
  };
  auto* createBatchFile = form.findChild<QAction*>("actCreateBatchFile");
  createBatchFile->setEnabled(true);  // as it is once both sides are logged on
  WhenModalNamed("LogonBatchFileCreateDlg", close);
  createBatchFile->trigger();
  WhenModalNamed("TaskListForm", close);
  for (QAction* item : form.findChild<QMenu*>("mnuTools")->actions()) {
    if (item->text() == "Scheduled Tasks") item->trigger();
  }
  EXPECT_EQ(opened, QStringList({"LogonBatchFileCreateDlg", "TaskListForm"}));
  EXPECT_TRUE(messages_.Texts().isEmpty()) << messages_.Texts().join("|").toStdString();
}

}  // namespace
}  // namespace ferrox::testing
