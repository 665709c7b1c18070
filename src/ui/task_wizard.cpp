/*
 * Holds the new-task wizard and the property dialog, each built around one TTaskEditor whose parts
 * it lays out. The wizard shows the parts on three pages and checks the name before leaving the
 * first. The dialog shows them together with the name read-only. In accept, each reads the edited
 * task back over the one it started from and stores it through SaveShowingErrors. It closes and
 * keeps the stored task in task_ only when storing succeeds.
 */
#include "ui/task_wizard.h"

#include <QDialogButtonBox>
#include <QGroupBox>
#include <QVBoxLayout>
#include <QWizardPage>
#include <exception>
#include <functional>
#include <utility>

#include "batch/task_scheduler.h"
#include "ui/message_box.h"
#include "ui/task_editor.h"

namespace ferrox {
namespace {

constexpr const char* kWizardTitle = "Scheduled task wizard";

/// A wizard page holding one part of the editor, with an optional check before "Next".
class TPartPage : public QWizardPage {
 public:
  // Adding the part to this page's layout reparents it to the page. An empty check lets the page
  // pass unchecked.
  TPartPage(const QString& title, QWidget* part, std::function<bool()> check = {})
      : check_(std::move(check)) {
    setTitle(title);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(part);
  }
  // QWizard calls this on Next and Finish; false keeps the wizard on this page.
  bool validatePage() override { return !check_ || check_(); }

 private:
  std::function<bool()> check_;
};

/// Stores the task; a failure is shown and false returned, so the dialog stays open.
bool SaveShowingErrors(QWidget* parent, const TTaskScheduler& scheduler,
                       const TScheduledTask& task) {
  try {
    scheduler.Save(task);
    return true;
  } catch (const std::exception& error) {
    Messages().Error(parent, kWizardTitle, QString::fromUtf8(error.what()));
    return false;
  }
}

}  // namespace

TNewTaskWizard::TNewTaskWizard(const TTaskScheduler& scheduler, const std::string& program,
                               QWidget* parent)
    : QWizard(parent),
      scheduler_(scheduler),
      editor_(new TTaskEditor(this)),
      task_(TTaskScheduler::NewTask("", program)) {
  setObjectName("NewTaskWizard");
  setWindowTitle(kWizardTitle);
  setWizardStyle(QWizard::ClassicStyle);
  editor_->SetTask(task_);
  addPage(new TPartPage("Name the task and choose what it runs", editor_->NamePart(),
                        [this] { return AcceptName(); }));
  addPage(new TPartPage("When should the task start?", editor_->KindPart()));
  addPage(new TPartPage("Details of the schedule", editor_->DetailsPart()));
  setMinimumSize(620, 440);
}

bool TNewTaskWizard::AcceptName() {
  const std::string name = editor_->TaskName();
  // Exists sits inside the try as well, so its exceptions are shown like a name that fails
  // validation.
  try {
    TScheduledTask::ValidateName(name);
    if (!scheduler_.Exists(name)) return true;
  } catch (const std::exception& error) {
    Messages().Error(this, kWizardTitle, QString::fromUtf8(error.what()));
    return false;
  }
  // The name is in use: true only if the user agrees, and Save then replaces the existing task.
  return Messages().Question(
      this, kWizardTitle,
      QString("A task with the name %1 already exists.  Do you want to replace it?")
          .arg(QString::fromStdString(name)));
}

void TNewTaskWizard::accept() {
  // task_ is the base, so the fields set by NewTask carry over.
  TScheduledTask task = editor_->Task(task_);
  try {
    // The run record file is derived from the final program and name. If that throws, the wizard
    // stays open.
    task.RunRecordFile = DefaultRunRecordFile(task.Program, task.Name);
  } catch (const std::exception& error) {
    Messages().Error(this, kWizardTitle, QString::fromUtf8(error.what()));
    return;
  }
  if (!SaveShowingErrors(this, scheduler_, task)) return;
  // task_ changes only after a successful save, so Task() reports what was stored.
  task_ = std::move(task);
  QWizard::accept();
}

TTaskPropertiesDlg::TTaskPropertiesDlg(const TTaskScheduler& scheduler, TScheduledTask task,
                                       QWidget* parent)
    : QDialog(parent),
      scheduler_(scheduler),
      editor_(new TTaskEditor(this)),
      task_(std::move(task)) {
  setObjectName("TaskPropertiesDlg");
  setWindowTitle(QString::fromStdString(task_.Name) + " - Properties");
  editor_->SetTask(task_);
  editor_->SetNameReadOnly(true);
  auto* schedule = new QGroupBox("Schedule", this);
  auto* scheduleColumn = new QVBoxLayout(schedule);
  scheduleColumn->addWidget(editor_->KindPart());
  scheduleColumn->addWidget(editor_->DetailsPart());
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->setObjectName("btnsProperties");
  connect(buttons, &QDialogButtonBox::accepted, this, &TTaskPropertiesDlg::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &TTaskPropertiesDlg::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(editor_->NamePart());
  layout->addWidget(schedule);
  layout->addWidget(buttons);
}

void TTaskPropertiesDlg::accept() {
  // Unlike the wizard, this keeps the task's existing RunRecordFile rather than deriving it again.
  TScheduledTask task = editor_->Task(task_);
  if (!SaveShowingErrors(this, scheduler_, task)) return;
  task_ = std::move(task);
  QDialog::accept();
}

}  // namespace ferrox
