#pragma once

#include <QDialog>
#include <QWizard>
#include <string>

#include "batch/scheduled_task.h"

namespace ferrox {

class TTaskEditor;
class TTaskScheduler;

/// "Scheduled task wizard": the name and program of a new task, its kind of schedule and the
/// schedule's details. "Finish" stores the task with the scheduler; a name already in use is
/// replaced only when the user agrees.
class TNewTaskWizard : public QWizard {
  Q_OBJECT

 public:
  /// program presets the program to run; empty means the running executable.
  TNewTaskWizard(const TTaskScheduler& scheduler, const std::string& program,
                 QWidget* parent = nullptr);

  TTaskEditor& Editor() const { return *editor_; }
  /// The task stored by "Finish".
  const TScheduledTask& Task() const { return task_; }

  /// Asks before a task of the same name is replaced; false keeps the wizard on its page.
  bool AcceptName();
  void accept() override;

 private:
  const TTaskScheduler& scheduler_;
  TTaskEditor* editor_;
  TScheduledTask task_;
};

/// The property dialog of one task: its program and schedule; the name stays as it is.
class TTaskPropertiesDlg : public QDialog {
  Q_OBJECT

 public:
  TTaskPropertiesDlg(const TTaskScheduler& scheduler, TScheduledTask task,
                     QWidget* parent = nullptr);

  TTaskEditor& Editor() const { return *editor_; }
  void accept() override;

 private:
  const TTaskScheduler& scheduler_;
  TTaskEditor* editor_;
  TScheduledTask task_;
};

}  // namespace ferrox
