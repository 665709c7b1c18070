// Renders the main windows and dialogs into PNG files, for a person to look at after a form
// changes: ui_render_windows OUTPUT_FOLDER. Logs on to the server named by FERROX_TEST_DB_HOST,
// _PORT, _USER and _PASSWORD (scripts/screenshots.sh starts one with the demo shop) and works
// in a HOME of its own, so nothing of the user's settings shows or changes.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QTreeWidget>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "app/app.h"
#include "app/startup.h"
#include "batch/task_scheduler.h"
#include "engine/convert_session.h"
#include "logon/db_logon.h"
#include "logon/db_object_factory.h"
#include "logon/mysql_db_logon_option.h"
#include "options/task_session.h"
#include "platform/mru_list.h"
#include "platform/settings_store.h"
#include "ui/background_task.h"
#include "ui/batch_file_create_dlg.h"
#include "ui/db_info_dlg.h"
#include "ui/db_logon_form.h"
#include "ui/db_object_view.h"
#include "ui/exception_report_dlg.h"
#include "ui/form_manager.h"
#include "ui/gui_runner.h"
#include "ui/main_form.h"
#include "ui/register_gui_classes.h"
#include "ui/source_target_logon_form.h"
#include "ui/sql_form.h"
#include "ui/start_task_dlg.h"
#include "ui/task_list_form.h"
#include "ui/task_wizard.h"
#include "ui/view_data_form.h"
#include "wizard/convert_wizard.h"
#include "wizard/session_saver.h"
#include "wizard/wizard_dlg.h"

namespace ferrox {
namespace {

QString outputFolder;

// An unset variable becomes an empty string, so LogOn then passes empty fields instead of stopping
// here.
std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// Spins while handing out events in slices of at most 20 ms, so layouts, repaints and queued
// background results arrive before a grab. The default wait is 300 ms.
void Settle(int milliseconds = 300) {
  QElapsedTimer timer;
  timer.start();
  while (timer.elapsed() < milliseconds) QApplication::processEvents(QEventLoop::AllEvents, 20);
}

// Shows, raises and settles the widget first, because grab renders the widget's state at that
// moment. A failed write ends the process with status 1, and each written path is printed on
// standard output.
void Save(QWidget& widget, const QString& name) {
  widget.show();
  widget.raise();
  widget.activateWindow();
  Settle();
  QString file = outputFolder + "/" + name + ".png";
  if (!widget.grab().save(file)) {
    std::cerr << "render_windows: cannot write " << file.toStdString() << '\n';
    std::exit(1);
  }
  std::cout << file.toStdString() << '\n';
}

// Saves the next modal window that opens (once its content had time to arrive), then closes it.
void SaveNextModal(const QString& name) {
  // This must be armed before the call that opens the dialog, because exec blocks and the 50 ms
  // timer then fires inside the dialog's own loop. It waits with no limit for a modal widget,
  // saves it after a one-second settle, and rejects it if it is a QDialog so that exec returns.
  auto* timer = new QTimer(qApp);
  timer->setInterval(50);
  QObject::connect(timer, &QTimer::timeout, [timer, name] {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal) return;
    timer->stop();
    timer->deleteLater();
    Settle(1000);
    Save(*modal, name);
    if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->reject();
  });
  timer->start();
}

// Matches a context-menu action by its exact caption and returns nullptr when none matches.
QAction* TreeCommand(TDBObjectView& view, const QString& caption) {
  for (QAction* item : view.MenuItems()) {
    if (item->text() == caption) return item;
  }
  return nullptr;
}

TDBObjectFactory& Side(bool source) {
  auto& app = TDBConvertApp::Instance();
  return source ? *app.SourceDBObjectFactory() : *app.DestDBObjectFactory();
}

// Every connection field comes from the environment, and LogonFromOptions receives "Source" or
// "Dest" to match the side.
void LogOn(bool source, const std::string& database) {
  auto& options = dynamic_cast<TMysqlDBLogonOption&>(Side(source).GetLogon().GetLogonOption());
  options.Server = Environment("FERROX_TEST_DB_HOST");
  options.Port = Environment("FERROX_TEST_DB_PORT");
  options.Username = Environment("FERROX_TEST_DB_USER");
  options.Password = Environment("FERROX_TEST_DB_PASSWORD");
  options.Database = database;
  Side(source).GetLogon().LogonFromOptions(source ? "Source" : "Dest");
}

// Grabs the source form's tabs at index 0, 1 and 2, written as logon_dialog, _ssh and _ssl.
// VERIFY_CA is selected before the third grab. The single-logon form is created for the MySQL kind
// and bound to the source side's logon.
void RenderLogonDialogs() {
  TSourceTargetLogonForm dialog(Side(true), Side(false));
  Save(dialog, "logon_dialog");
  if (auto* pages = dialog.SourceForm().findChild<QTabWidget*>()) {
    pages->setCurrentIndex(1);
    Save(dialog, "logon_dialog_ssh");
    pages->setCurrentIndex(2);
    if (auto* mode = dialog.SourceForm().findChild<QComboBox*>("cbbSslMode")) {
      mode->setCurrentText("VERIFY_CA");
    }
    Save(dialog, "logon_dialog_ssl");
  }
  std::unique_ptr<TDBLogonForm> single = NewLogonForm("Mysql");
  single->SetDBLogon(&Side(true).GetLogon());
  single->SetFormUseMode(TFormUseMode::fumSingleLogon);
  Save(*single, "logon_single");
}

void RenderMainWindow(TMainForm& form) {
  // The start dialog would open by itself over the window and wait for a click.
  TSettingsStore store;
  WriteShowStartDialog(store, false);
  LogOn(true, "ferrox_demo_src");
  LogOn(false, "ferrox_demo_dst");
  form.resize(1000, 680);
  form.CompleteLogon();
  QElapsedTimer timer;
  timer.start();
  // Waits up to 20 s for both trees to finish loading, and the grab happens anyway after the
  // time-out.
  while ((form.SourceView().IsBusy() || form.TargetView().IsBusy()) && timer.elapsed() < 20000) {
    Settle(50);
  }
  auto* tree = form.findChild<QTreeWidget*>("tvSourceDB");
  // Expects the first top-level node of the source tree to have at least two children. Child 0 is
  // expanded and its last child selected, and child 1 is only expanded.
  QTreeWidgetItem* tables = tree->topLevelItem(0)->child(0);
  tables->setExpanded(true);
  tree->topLevelItem(0)->child(1)->setExpanded(true);
  if (tables->childCount() > 0) tree->setCurrentItem(tables->child(tables->childCount() - 1));
  Save(form, "main_window");
}

void RenderDatabaseTools(TMainForm& form) {
  // The query window is polled for up to 20 s until it stops running before the main window is
  // grabbed.
  TSqlForm* window = form.FormManager().ShowSourceTableData(
      "select * from ferrox_demo_src.customers", form.SidePrefix(true));
  QElapsedTimer timer;
  timer.start();
  while (window && window->Running() && timer.elapsed() < 20000) Settle(50);
  Save(form, "sql_window");

  auto* tree = form.findChild<QTreeWidget*>("tvSourceDB");
  QTreeWidgetItem* tables = tree->topLevelItem(0)->child(0);
  // Selects the orders node so the two tree commands below act on that table.
  for (int index = 0; index < tables->childCount(); ++index) {
    if (tables->child(index)->text(0) == "orders") tree->setCurrentItem(tables->child(index));
  }
  // Each SaveNextModal is armed before the command that opens its dialog, because trigger blocks
  // inside that dialog until SaveNextModal rejects it.
  SaveNextModal("table_struct");
  TreeCommand(form.SourceView(), "View Table Struct")->trigger();
  Settle();
  SaveNextModal("create_table");
  TreeCommand(form.SourceView(), "Create Table")->trigger();
  Settle();

  TViewDataForm viewData(&form);
  viewData.BindToSide(Side(true));
  SaveNextModal("view_data");
  viewData.ShowStatement("select * from ferrox_demo_src.orders");
  Settle();
  SaveNextModal("database_information");
  ShowDBInfo(&form);
  Settle();
}

// Looks up a child by type and object name. A missing control ends the run with status 1 and names
// the page, so a renamed control in a form is reported at once.
template <class T>
T& Control(QWidget& page, const char* name) {
  T* control = page.findChild<T*>(name);
  if (!control) {
    std::cerr << "render_windows: no " << name << " on " << page.objectName().toStdString() << '\n';
    std::exit(1);
  }
  return *control;
}

void Click(QWidget& page, const char* button) { Control<QPushButton>(page, button).click(); }

// findText returns -1 for an absent item, and index -1 clears the combo box's selection instead of
// failing.
void ChooseText(QWidget& page, const char* box, const QString& text) {
  auto& combo = Control<QComboBox>(page, box);
  combo.setCurrentIndex(combo.findText(text));
}

// The table-to-table wizard page by page, up to the end of its run, and the Save Session dialog.
void RenderTableWizard() {
  // Pages advance through their Next buttons. The target page is grabbed with Upsert chosen and
  // then switched to Replace before the run.
  std::unique_ptr<TConvertWizard> wizard = NewConvertWizard("TableToTable");
  wizard->Start();
  ChooseText(wizard->SourceDlg(), "cbbSourceTable", "customers");
  Save(wizard->SourceDlg(), "wizard_source_table");
  Click(wizard->SourceDlg(), "btnNext");
  ChooseText(wizard->DestDlg(), "cbbLoadType", "Upsert");
  Save(wizard->DestDlg(), "wizard_target");
  ChooseText(wizard->DestDlg(), "cbbLoadType", "Replace");
  Click(wizard->DestDlg(), "btnNext");
  Save(wizard->SummaryDlg(), "wizard_summary");
  Click(wizard->SummaryDlg(), "btnNext");
  QElapsedTimer timer;
  timer.start();
  auto& close = Control<QPushButton>(wizard->ConvertDlg(), "btnClose");
  while (!close.isEnabled() && timer.elapsed() < 60000) Settle(50);
  Save(wizard->ConvertDlg(), "wizard_convert");
  TSessionSaveDlg saveDialog(wizard->Session(), &wizard->ConvertDlg());
  Save(saveDialog, "session_save_dialog");
  saveDialog.reject();
  // Every page is hidden before the next renderer opens its own windows.
  for (TWizardDlg* page : wizard->Pages()) page->hide();
}

// The query page with a query whose dates are text, and the target page detecting them.
void RenderQueryWizard() {
  std::unique_ptr<TConvertWizard> wizard = NewConvertWizard("QueryToTable");
  wizard->Start();
  // The query turns born into day/month/year text. btnGetFields then fills the field list before
  // the page is grabbed.
  Control<QPlainTextEdit>(wizard->SourceDlg(), "edtSql")
      .setPlainText(
          "SELECT id, name, email, country,\n"
          "       DATE_FORMAT(born, '%d/%m/%Y') AS born\n"
          "FROM ferrox_demo_src.customers\n"
          "WHERE born IS NOT NULL\n"
          "ORDER BY id");
  Click(wizard->SourceDlg(), "btnGetFields");
  Save(wizard->SourceDlg(), "wizard_source_query");
  Click(wizard->SourceDlg(), "btnNext");
  ChooseText(wizard->DestDlg(), "cbbDestTable", "customers");
  Save(wizard->DestDlg(), "wizard_target_query");
  for (TWizardDlg* page : wizard->Pages()) page->hide();
}

// The many-to-one wizard's source page: a schema's tables to tick.
void RenderSetWizard() {
  std::unique_ptr<TConvertWizard> wizard = NewConvertWizard("TableSetToTable");
  wizard->Start();
  Save(wizard->SourceDlg(), "wizard_source_set");
  for (TWizardDlg* page : wizard->Pages()) page->hide();
}

// The many-to-many wizard: the target schema, the item map, the field mapper and a finished
// run of several tables.
void RenderManyToManyWizard() {
  std::unique_ptr<TConvertWizard> wizard = NewConvertWizard("TableSetToTableSet");
  wizard->Start();
  Click(wizard->SourceDlg(), "btnNext");
  ChooseText(wizard->DestDlg(), "cbbDestSchema", "ferrox_demo_dst");
  Save(wizard->DestDlg(), "wizard_target_set");
  Click(wizard->DestDlg(), "btnNext");
  // The item map page is reached only through TNToNWizard, so the cast throws std::bad_cast if the
  // factory returns any other wizard type.
  QWidget& map = dynamic_cast<TNToNWizard&>(*wizard).ItemMapDlg();
  Save(map, "wizard_item_map");
  SaveNextModal("map_fields");
  // The first row's "Fields" cell (column 3) is pressed with Space, as from the keyboard.
  auto& grid = Control<QTableWidget>(map, "grdTables");
  grid.setCurrentCell(0, 3);
  // A Space press sent straight to the grid while cell (0, 3) is current opens the field mapper
  // modally. SaveNextModal was armed first and rejects the mapper, which lets sendEvent return.
  QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, " ");
  QApplication::sendEvent(&grid, &press);
  Settle();
  Click(map, "btnNext");
  Click(wizard->SummaryDlg(), "btnNext");
  QElapsedTimer timer;
  timer.start();
  auto& close = Control<QPushButton>(wizard->ConvertDlg(), "btnClose");
  while (!close.isEnabled() && timer.elapsed() < 60000) Settle(50);
  Save(wizard->ConvertDlg(), "wizard_convert_tables");
  for (TWizardDlg* page : wizard->Pages()) page->hide();
}

// Adds two session paths under the product's TableSessions key so the dialog has recent entries to
// list. Both callbacks do nothing because nothing is chosen here.
void RenderStartDialog(QWidget& parent) {
  TSettingsStore store;
  TMruList recent(store, std::string(kProductRegistryKey) + "\\TableSessions");
  recent.Add(QDir::homePath().toStdString() + "/sessions/customers.uld");
  recent.Add(QDir::homePath().toStdString() + "/sessions/orders.uld");
  TStartTaskDlg dialog({[](const std::string&) {}, [](const std::string&, const QString&) {}},
                       &parent);
  Save(dialog, "start_dialog");
}

// The main window is activated and settled first so TakeScreenshot captures it, and the dialog
// receives a sample message with that image.
void RenderExceptionReport(TMainForm& form) {
  form.activateWindow();
  Settle();
  QString screenshot = TakeScreenshot();
  TExceptionReportDlg dialog(
      "In TConvertSessionExecutor.Execute, Table 'ferrox_demo_dst.orders' doesn't exist",
      screenshot, &form);
  Save(dialog, "exception_report");
}

// Creates the parent folders and overwrites the file. When executable is set, the permissions
// become owner read, write and execute only.
void WriteText(const std::string& path, const std::string& text, bool executable = false) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path) << text;
  if (executable) std::filesystem::permissions(path, std::filesystem::perms::owner_all);
}

// The task windows work on a crontab kept in a file of the private home, never the user's.
void RenderTaskWindows(TMainForm& form) {
  const std::string home = QDir::homePath().toStdString();
  const std::string command = home + "/fake-crontab";
  // The fake command keeps its table in $HOME/crontab.txt and handles only two forms. -l prints
  // the file, or fails with a message when the file is absent, and - replaces the file from
  // standard input.
  WriteText(command,
            "#!/bin/sh\nf=\"$HOME/crontab.txt\"\ncase \"$1\" in\n  -l) cat \"$f\" 2>/dev/null || "
            "{ echo \"no crontab for shots\" >&2; exit 1; } ;;\n  -) cat >\"$f\" ;;\nesac\n",
            true);
  const std::string sessions = home + "/sessions/";
  // Only the nightly task gets a script and a run record, and the weekly task's files are never
  // created.
  WriteText(sessions + "nightly orders.sh", "#!/bin/sh\n", true);
  WriteText(sessions + "nightly orders.lastrun",
            "start=2026-05-04 02:30:00\nend=2026-05-04 02:31:12\nstatus=0\n");
  TTaskScheduler scheduler(command);
  TScheduledTask nightly =
      TTaskScheduler::NewTask("Nightly orders", sessions + "nightly orders.sh");
  nightly.RunRecordFile = sessions + "nightly orders.lastrun";
  nightly.Schedule.Hour = 2;
  nightly.Schedule.Minute = 30;
  scheduler.Save(nightly);
  TScheduledTask weekly =
      TTaskScheduler::NewTask("Customers to the shop", sessions + "customers.sh");
  weekly.RunRecordFile = sessions + "customers.lastrun";
  weekly.Schedule.Kind = TScheduleKind::Weekly;
  // Sets bits 1 and 4 of the weekday mask, which gives the value 18.
  weekly.Schedule.WeekDays = 1U << 1 | 1U << 4;
  weekly.Schedule.Hour = 6;
  scheduler.Save(weekly);

  // The list gets its own scheduler on the same command, so it works on the same crontab.txt. It
  // is polled for up to 10 s while it loads.
  TTaskListForm list(std::make_unique<TTaskScheduler>(command), &form);
  QElapsedTimer timer;
  timer.start();
  while (list.IsLoading() && timer.elapsed() < 10000) Settle(50);
  list.List().selectRow(0);
  Save(list, "task_list");

  // Grabs three pages of the task wizard, moving on with next, then rejects the wizard.
  TNewTaskWizard wizard(scheduler, sessions + "orders.sh", &form);
  wizard.findChild<QLineEdit*>("edtTaskName")->setText("Orders every night");
  Save(wizard, "task_wizard_name");
  wizard.next();
  Save(wizard, "task_wizard_kind");
  wizard.next();
  Save(wizard, "task_wizard_details");
  wizard.reject();

  TTaskPropertiesDlg properties(scheduler, weekly, &form);
  Save(properties, "task_properties");

  // Batch options are made for a session path inside the private home, and the dialog is prepared
  // from them and grabbed without being run.
  auto& creator = *TConvertApp::Instance().BatchFileCreator();
  auto options = creator.NewBatchOptions(sessions + "orders.uld");
  TLogonBatchFileCreateDlg dialog(&form);
  dialog.Prepare(creator, *options);
  Save(dialog, "batch_file_dialog");
}

}  // namespace
}  // namespace ferrox

// Takes exactly one argument and returns 2 on wrong usage or 1 when the private home cannot be
// made. mkdtemp replaces the X's in place, so home holds the real folder, which becomes HOME and
// is removed at the end.
int main(int argc, char** argv) {
  using namespace ferrox;
  if (argc != 2) {
    std::cerr << "usage: ui_render_windows OUTPUT_FOLDER\n";
    return 2;
  }
  std::filesystem::create_directories(argv[1]);
  char home[] = "/tmp/ferrox-shots-XXXXXX";
  if (!mkdtemp(home)) return 1;
  setenv("HOME", home, 1);
  setenv("XDG_CONFIG_HOME", (std::string(home) + "/.config").c_str(), 1);
  InitializeProcess();
  RegisterGuiClasses();
  TMysqlFerrox::Create({}, "mysqlferrox");
  int status = 0;
  {
    TFerroxApplication application(argc, argv);
    // The folder is made absolute so a relative argument keeps pointing at the same place.
    outputFolder = QDir(argv[1]).absolutePath();
    RenderLogonDialogs();
    {
      // The renderers run in this order while one main form stays alive, and background work is
      // waited for before the form is destroyed.
      TMainForm form;
      RenderMainWindow(form);
      RenderDatabaseTools(form);
      RenderTableWizard();
      RenderQueryWizard();
      RenderSetWizard();
      RenderManyToManyWizard();
      RenderStartDialog(form);
      RenderExceptionReport(form);
      RenderTaskWindows(form);
      WaitForBackgroundWork();
    }
  }
  TMysqlFerrox::FreeInstance();
  std::filesystem::remove_all(home);
  return status;
}
