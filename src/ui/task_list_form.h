#pragma once

#include <QDialog>
#include <memory>
#include <vector>

#include "batch/task_scheduler.h"

class QAction;
class QLabel;
class QMenu;
class QTableWidget;
class QTimer;

namespace ferrox {

/// "Task Scheduler": the user's scheduled tasks with their schedule, next and last run, status
/// and creator, and the commands to add, run, delete, edit and reload them. The list is loaded
/// off the UI thread when the window is made and on "Refresh"; while a task runs it reloads by
/// itself, so the end of the run shows.
class TTaskListForm : public QDialog {
  Q_OBJECT

 public:
  /// scheduler: where the tasks are kept; the user's crontab when none is given.
  explicit TTaskListForm(std::unique_ptr<TTaskScheduler> scheduler = nullptr,
                         QWidget* parent = nullptr);
  ~TTaskListForm() override;

  /// Runs the new-task wizard with the program preset to path (the running executable when
  /// empty); after "Finish" the list is reloaded. True when a task was stored.
  bool AddTaskForFile(const QString& path);
  /// Reloads the list from the crontab.
  void Refresh();
  /// Whether a reload is under way.
  bool IsLoading() const { return loading_; }

  const TTaskScheduler& Scheduler() const { return *scheduler_; }
  QTableWidget& List() const { return *lvTasks_; }
  /// The tasks as last loaded, in the order of the rows.
  const std::vector<TTaskState>& States() const { return states_; }

 private:
  void CreateActions();
  void CreateLayout();
  void ShowStates(std::vector<TTaskState> states, const std::string& error);
  void UpdateActions();
  void ShowContextMenu(const QPoint& position);
  std::vector<int> SelectedRows() const;
  void NewTask();
  void RunSelected();
  void DeleteSelected();
  void EditProperties();
  QAction* NewAction(const char* name, const QString& caption);

  // Shared with a reload still running when the list is closed.
  std::shared_ptr<TTaskScheduler> scheduler_;
  std::vector<TTaskState> states_;
  bool loading_ = false;
  bool reloadWanted_ = false;
  /// Until when (ms since the epoch) the list keeps reloading after "Run": the task writes
  /// its start into the run record only once its shell has started.
  qint64 pollUntil_ = 0;
  QLabel* pnlHost_ = nullptr;
  QLabel* lblStatus_ = nullptr;
  QTableWidget* lvTasks_ = nullptr;
  QMenu* pmTask_ = nullptr;
  QMenu* pmList_ = nullptr;
  QTimer* runningTimer_ = nullptr;
  QAction* actNewTask_ = nullptr;
  QAction* actRun_ = nullptr;
  QAction* actDelete_ = nullptr;
  QAction* actProperties_ = nullptr;
  QAction* actRefresh_ = nullptr;
  QAction* actClose_ = nullptr;
};

}  // namespace ferrox
