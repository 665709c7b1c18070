/*
 * Shows the scheduler's tasks in a table and carries out the commands on them. Loading runs off
 * the UI thread: Refresh asks the scheduler for TaskStates in the background, and ShowStates fills
 * states_ and the table. The loading_ and reloadWanted_ flags fold any requests made during a load
 * into one further load after it. Table rows and states_ share indexes, and every command maps the
 * selected rows to tasks through states_. After Run, or while any row reads Running, a single-shot
 * timer calls Refresh again so that status and last result follow the run.
 */
#include "ui/task_list_form.h"

#include <QAction>
#include <QDateTime>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QTableWidget>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>
#include <algorithm>
#include <ctime>
#include <exception>
#include <optional>

#include "app/run_report.h"
#include "batch/batch_options.h"
#include "ui/background_task.h"
#include "ui/message_box.h"
#include "ui/task_wizard.h"

namespace ferrox {
namespace {

constexpr const char* kTitle = "Task Scheduler";
// Column order is relied on: RunSelected writes the status into column 4, which must stay
// "Status".
const QStringList kColumns = {"Name",   "Schedule", "Next Run Time", "Last Run Time",
                              "Status", "Creator",  "Last Result"};
/// How often the list reloads while a task runs.
constexpr int kRunningReloadMs = 700;

QString Text(const std::string& text) { return QString::fromStdString(text); }

// Empty when the record has no exit status. Otherwise the text is "Succeeded (0)" or "Failed (n)",
// with row counts added only when the report's status matches the record. For example, exit 2 with
// a report of status 2, 10 written and 3 rejected gives "Failed (2): 10 written, 3 rejected"; a
// report of status 0 gives just "Failed (2)".
QString LastResult(const TScheduledTask& task, const TRunRecord& record) {
  if (!record.ExitStatus) return "";
  QString result =
      *record.ExitStatus == 0 ? "Succeeded (0)" : QString("Failed (%1)").arg(*record.ExitStatus);
  // The rows come from the report of the task's script; a report left by another run (one
  // that ended before writing it) would not match the run record's status and is not shown.
  const std::string reportFile = ScriptReportFile(task.Program);
  // An empty name means the program has no report file to read.
  if (reportFile.empty()) return result;
  const std::optional<TReportCounts> counts = ReadReportCounts(reportFile);
  if (!counts || counts->ExitStatus != *record.ExitStatus) return result;
  return result +
         QString(": %1 written, %2 rejected").arg(counts->RowsWritten).arg(counts->RowsRejected);
}

}  // namespace

TTaskListForm::TTaskListForm(std::unique_ptr<TTaskScheduler> scheduler, QWidget* parent)
    : QDialog(parent),
      scheduler_(scheduler ? std::move(scheduler) : std::make_shared<TTaskScheduler>()) {
  setObjectName("TaskListForm");
  setWindowTitle(kTitle);
  CreateActions();
  CreateLayout();
  // Single shot, so polling ends by itself: ShowStates restarts it only while a reload is still
  // needed, each time 700 ms ahead.
  runningTimer_ = new QTimer(this);
  runningTimer_->setSingleShot(true);
  runningTimer_->setInterval(kRunningReloadMs);
  connect(runningTimer_, &QTimer::timeout, this, &TTaskListForm::Refresh);
  // With nothing selected yet, this disables Run, Delete and Properties before the first load.
  UpdateActions();
  Refresh();
}

TTaskListForm::~TTaskListForm() = default;

QAction* TTaskListForm::NewAction(const char* name, const QString& caption) {
  auto* action = new QAction(caption, this);
  action->setObjectName(name);
  addAction(action);
  return action;
}

void TTaskListForm::CreateActions() {
  actNewTask_ = NewAction("actNewTask", "New Task");
  actRun_ = NewAction("actRun", "Run");
  actDelete_ = NewAction("actDelete", "Delete");
  actProperties_ = NewAction("actProperties", "Properties");
  actRefresh_ = NewAction("actRefresh", "Refresh");
  actClose_ = NewAction("actClose", "Close");
  connect(actNewTask_, &QAction::triggered, this, &TTaskListForm::NewTask);
  connect(actRun_, &QAction::triggered, this, &TTaskListForm::RunSelected);
  connect(actDelete_, &QAction::triggered, this, &TTaskListForm::DeleteSelected);
  connect(actProperties_, &QAction::triggered, this, &TTaskListForm::EditProperties);
  connect(actRefresh_, &QAction::triggered, this, &TTaskListForm::Refresh);
  connect(actClose_, &QAction::triggered, this, &TTaskListForm::reject);
  // The context menu for selected rows; pmList_ serves empty space and unselected rows.
  pmTask_ = new QMenu(this);
  pmTask_->setObjectName("pmTask");
  pmTask_->addActions({actRun_, actDelete_, actProperties_});
  pmList_ = new QMenu(this);
  pmList_->setObjectName("pmList");
  pmList_->addActions({actNewTask_, actRefresh_});
}

void TTaskListForm::CreateLayout() {
  auto* toolBar = new QToolBar(this);
  toolBar->setObjectName("tlbTasks");
  toolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
  toolBar->addActions({actNewTask_, actRun_, actDelete_, actProperties_});
  toolBar->addSeparator();
  toolBar->addAction(actRefresh_);

  pnlHost_ = new QLabel(" Scheduled tasks on " + Text(TTaskScheduler::HostName()), this);
  pnlHost_->setObjectName("pnlHost");
  pnlHost_->setFrameShape(QFrame::Panel);
  pnlHost_->setFrameShadow(QFrame::Sunken);
  pnlHost_->setMinimumHeight(pnlHost_->sizeHint().height() + 6);

  lvTasks_ = new QTableWidget(0, static_cast<int>(kColumns.size()), this);
  lvTasks_->setObjectName("lvTasks");
  lvTasks_->setAccessibleName("Scheduled tasks");
  lvTasks_->setHorizontalHeaderLabels(kColumns);
  lvTasks_->setSelectionBehavior(QAbstractItemView::SelectRows);
  // Several rows can be selected. Run and Delete act on all of them, while Properties needs
  // exactly one.
  lvTasks_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  lvTasks_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  lvTasks_->verticalHeader()->hide();
  lvTasks_->horizontalHeader()->setStretchLastSection(true);
  lvTasks_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(lvTasks_, &QTableWidget::itemSelectionChanged, this, &TTaskListForm::UpdateActions);
  connect(lvTasks_, &QTableWidget::customContextMenuRequested, this,
          &TTaskListForm::ShowContextMenu);
  // Properties is enabled only when exactly one row is selected, so a double-click never opens the
  // dialog for a multi-row selection.
  connect(lvTasks_, &QTableWidget::cellDoubleClicked, this, [this] {
    if (actProperties_->isEnabled()) EditProperties();
  });

  lblStatus_ = new QLabel(this);
  lblStatus_->setObjectName("lblStatus");
  lblStatus_->setWordWrap(true);
  auto* close = new QToolBar(this);
  close->addAction(actClose_);
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(lblStatus_, 1);
  bottom->addWidget(close);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(toolBar);
  layout->addWidget(pnlHost_);
  layout->addWidget(lvTasks_, 1);
  layout->addLayout(bottom);
  resize(900, 360);
}

// A request during a load only sets reloadWanted_, and the finishing load starts the next one. For
// example, three Refresh calls during one load lead to exactly one more load.
void TTaskListForm::Refresh() {
  if (loading_) {
    reloadWanted_ = true;
    return;
  }
  loading_ = true;
  lblStatus_->setText("Reading the crontab...");
  // The worker fills this vector and the completion moves out of it. Sharing it keeps the vector
  // alive between the two. The worker captures the scheduler, not this.
  auto states = std::make_shared<std::vector<TTaskState>>();
  RunInBackground(
      this,
      [scheduler = scheduler_, states] { *states = scheduler->TaskStates(std::time(nullptr)); },
      [this, states](const std::string& error) { ShowStates(std::move(*states), error); });
}

void TTaskListForm::ShowStates(std::vector<TTaskState> states, const std::string& error) {
  // loading_ is cleared first so that the Refresh below can start.
  loading_ = false;
  // A reload was asked for while this one ran, so these states may be stale. They are dropped and
  // a new load starts.
  if (reloadWanted_) {
    reloadWanted_ = false;
    Refresh();
    return;
  }
  // On error the message replaces the status, and states_ and the table keep their previous
  // contents.
  if (!error.empty()) {
    lblStatus_->setText(Text(error));
    return;
  }
  lblStatus_->setText(QString("%1 task(s) in your crontab").arg(states.size()));
  states_ = std::move(states);
  // Resizes the table to the new count; every cell below gets a new item.
  lvTasks_->setRowCount(static_cast<int>(states_.size()));
  bool running = false;
  for (int row = 0; row < static_cast<int>(states_.size()); ++row) {
    const TTaskState& state = states_[row];
    running = running || state.Status == "Running";
    const QString cells[] = {Text(state.Task.Name),
                             Text(state.Task.Schedule.Describe()),
                             Text(state.NextRunTime),
                             state.LastRun.Start.empty() ? "Never" : Text(state.LastRun.Start),
                             Text(state.Status),
                             Text(state.Task.Creator),
                             LastResult(state.Task, state.LastRun)};
    for (int column = 0; column < static_cast<int>(std::size(cells)); ++column) {
      auto* item = new QTableWidgetItem(cells[column]);
      if (column == 0) item->setToolTip(Text(state.Task.Program));
      lvTasks_->setItem(row, column, item);
    }
  }
  // UpdateActions runs again because the row count may have shrunk, and SelectedRows skips rows
  // past states_.
  lvTasks_->resizeColumnsToContents();
  UpdateActions();
  // Reloads while any task runs, or until pollUntil_. For example, after Run at time t, a load at
  // t+700 that shows no Running yet still polls until t+5000.
  if (running || QDateTime::currentMSecsSinceEpoch() < pollUntil_) runningTimer_->start();
}

// selectedRows gives one index per fully selected row. Rows past states_ are skipped, and the
// result is sorted ascending.
std::vector<int> TTaskListForm::SelectedRows() const {
  std::vector<int> rows;
  for (const QModelIndex& index : lvTasks_->selectionModel()->selectedRows()) {
    if (index.row() < static_cast<int>(states_.size())) rows.push_back(index.row());
  }
  std::sort(rows.begin(), rows.end());
  return rows;
}

void TTaskListForm::UpdateActions() {
  const std::size_t selected = SelectedRows().size();
  actRun_->setEnabled(selected > 0);
  actDelete_->setEnabled(selected > 0);
  actProperties_->setEnabled(selected == 1);
}

void TTaskListForm::ShowContextMenu(const QPoint& position) {
  QTableWidgetItem* item = lvTasks_->itemAt(position);
  // A right-click on a selected cell opens the task menu; one on empty space or an unselected row
  // opens the list menu.
  QMenu* menu = item && item->isSelected() ? pmTask_ : pmList_;
  menu->popup(lvTasks_->viewport()->mapToGlobal(position));
}

bool TTaskListForm::AddTaskForFile(const QString& path) {
  TNewTaskWizard wizard(*scheduler_, path.toStdString(), this);
  // The wizard runs modally, and the list reloads only when it was accepted.
  if (wizard.exec() != QDialog::Accepted) return false;
  Refresh();
  return true;
}

void TTaskListForm::NewTask() { AddTaskForFile(""); }

void TTaskListForm::RunSelected() {
  // Each row is run in turn. A failure shows its message and the loop goes on with the next row.
  for (int row : SelectedRows()) {
    try {
      scheduler_->Run(states_[row].Task);
      // The status is set locally so the row reads Running at once, before any reload.
      states_[row].Status = "Running";
      lvTasks_->item(row, 4)->setText("Running");
    } catch (const std::exception& error) {
      Messages().Error(this, kTitle, QString::fromUtf8(error.what()));
    }
  }
  // Polling runs for 5000 ms even when every run failed.
  pollUntil_ = QDateTime::currentMSecsSinceEpoch() + 5000;
  runningTimer_->start();
}

void TTaskListForm::DeleteSelected() {
  const std::vector<int> rows = SelectedRows();
  if (rows.empty() ||
      !Messages().Question(this, kTitle, "Are you sure you want to delete the selected task(s)?")) {
    return;
  }
  QStringList failures;
  // Tasks are deleted by name. states_ stays as loaded until the Refresh below, so the indexes
  // stay valid throughout the loop. Failures are gathered and shown in one message, one per line.
  for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
    try {
      scheduler_->Delete(states_[*row].Task.Name);
    } catch (const std::exception& error) {
      failures << QString::fromUtf8(error.what());
    }
  }
  if (!failures.isEmpty()) Messages().Error(this, kTitle, failures.join("\n"));
  // Reloads even after failures, so the list shows which tasks are gone.
  Refresh();
}

void TTaskListForm::EditProperties() {
  const std::vector<int> rows = SelectedRows();
  if (rows.size() != 1) return;
  // The dialog gets a copy of the task. The list reloads whether it ended with Ok or Cancel.
  TTaskPropertiesDlg dialog(*scheduler_, states_[rows.front()].Task, this);
  dialog.exec();
  Refresh();
}

}  // namespace ferrox
