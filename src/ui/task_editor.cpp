/*
 * Builds the three widget groups that edit one scheduled task, and moves a TScheduledTask into and
 * out of them. The constructor builds the name, kind and details parts and then loads a default
 * task, so every control holds a value before any page or dialog shows it. SetTask fills the
 * controls and Task reads them back over a base task, keeping the fields the editor does not show.
 * The kind radio buttons are kept in kindButtons_ keyed by TScheduleKind. Their toggled signal
 * drives UpdateDetails, which enables only the detail controls the chosen kind uses.
 */
#include "ui/task_editor.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimeEdit>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "ui/file_dialogs.h"

namespace ferrox {
namespace {

// Indexed 0..6 from Sunday. The same index is the bit of TTaskSchedule::WeekDays that SetTask and
// Task map to each check box, so Sun is bit 0 and Sat is bit 6.
constexpr std::array<const char*, 7> kDayCaptions = {"Sun", "Mon", "Tue", "Wed",
                                                     "Thu", "Fri", "Sat"};

// Gives each kind's radio button a fixed object name, which also names its check box in the UI
// tree.
const char* KindObjectName(TScheduleKind kind) {
  switch (kind) {
    case TScheduleKind::Once:
      return "rbOnce";
    case TScheduleKind::Daily:
      return "rbDaily";
    case TScheduleKind::Weekly:
      return "rbWeekly";
    case TScheduleKind::Monthly:
      return "rbMonthly";
    case TScheduleKind::AtStartup:
      return "rbAtStartup";
    case TScheduleKind::WhenIdle:
      return "rbWhenIdle";
    case TScheduleKind::AtLogon:
      return "rbAtLogon";
    case TScheduleKind::OnLock:
      return "rbOnLock";
    case TScheduleKind::OnUnlock:
      return "rbOnUnlock";
  }
  // Reached only for a value outside the listed enumerators, which then shares the daily button's
  // name.
  return "rbDaily";
}

QString Text(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

// The order matters: SetTask writes into controls that are null until the Build methods run, and
// it calls kindButtons_.at, which throws for a kind whose button does not exist yet.
TTaskEditor::TTaskEditor(QObject* parent) : QObject(parent) {
  BuildNamePart();
  BuildKindPart();
  BuildDetailsPart();
  SetTask(TScheduledTask{});
}

void TTaskEditor::BuildNamePart() {
  // Each part is made without a parent so that the wizard or the property dialog can place it;
  // adding it to a layout reparents it.
  namePart_ = new QWidget;
  auto* form = new QFormLayout(namePart_);
  edtName_ = new QLineEdit(namePart_);
  edtName_->setObjectName("edtTaskName");
  edtName_->setAccessibleName("Task name");
  edtName_->setMinimumWidth(360);
  form->addRow("Task &name:", edtName_);

  edtProgram_ = new QLineEdit(namePart_);
  edtProgram_->setObjectName("edtProgram");
  edtProgram_->setAccessibleName("Program to run");
  auto* browse = new QToolButton(namePart_);
  browse->setObjectName("btnProgram");
  browse->setText("...");
  browse->setAccessibleName("Choose the program to run");
  connect(browse, &QToolButton::clicked, this, &TTaskEditor::ChooseProgram);
  auto* row = new QHBoxLayout;
  row->addWidget(edtProgram_);
  row->addWidget(browse);
  auto* label = new QLabel("&Program to run:", namePart_);
  // The label is made by hand because this row holds a layout, not a single widget; the buddy lets
  // the &P mnemonic focus the program field.
  label->setBuddy(edtProgram_);
  form->addRow(label, row);
  auto* note = new QLabel(
      "The task runs as you, from your crontab. Its last run is recorded beside the program.",
      namePart_);
  note->setWordWrap(true);
  form->addRow(note);
}

void TTaskEditor::BuildKindPart() {
  kindPart_ = new QWidget;
  auto* grid = new QGridLayout(kindPart_);
  grid->addWidget(new QLabel("Perform this task:", kindPart_), 0, 0, 1, 2);
  // The kinds cron can start in the first column, the events it cannot see in the second.
  int rows[2] = {1, 1};
  for (TScheduleKind kind : AllScheduleKinds()) {
    auto* button = new QRadioButton(Text(ScheduleKindCaption(kind)), kindPart_);
    button->setObjectName(KindObjectName(kind));
    // Kinds cron can express go in column 0 and are enabled. The others go disabled into column 1
    // with a tooltip. For example, with three kinds in column 0 and four in column 1, rows ends as
    // {4, 5}.
    const int column = CronCanExpress(kind) ? 0 : 1;
    button->setEnabled(column == 0);
    if (column == 1) button->setToolTip("cron cannot start a task at this event");
    // Every toggle, on or off, re-runs UpdateDetails. It reads the checked button itself rather
    // than the signal's argument, so whichever call comes last leaves the right controls enabled.
    connect(button, &QRadioButton::toggled, this, &TTaskEditor::UpdateDetails);
    kindButtons_[kind] = button;
    grid->addWidget(button, rows[column]++, column);
  }
  auto* note = new QLabel(
      "Tasks are kept in your crontab. cron cannot start a task when the computer is idle, at "
      "log-on or when the workstation is locked or unlocked, so these kinds are not available.",
      kindPart_);
  note->setObjectName("lblCronNote");
  note->setWordWrap(true);
  note->setMinimumWidth(420);
  // The note goes below the longer column and spans both columns; in the example above that is row
  // 5. The stretch on row 6 keeps the buttons packed at the top.
  grid->addWidget(note, std::max(rows[0], rows[1]), 0, 1, 2);
  grid->setRowStretch(std::max(rows[0], rows[1]) + 1, 1);
}

void TTaskEditor::BuildDetailsPart() {
  detailsPart_ = new QWidget;
  auto* form = new QFormLayout(detailsPart_);
  tmeStart_ = new QTimeEdit(detailsPart_);
  tmeStart_->setObjectName("tmeStart");
  tmeStart_->setDisplayFormat("HH:mm");
  form->addRow("Start &time:", tmeStart_);
  dteStart_ = new QDateEdit(detailsPart_);
  dteStart_->setObjectName("dteStart");
  dteStart_->setDisplayFormat("yyyy-MM-dd");
  dteStart_->setCalendarPopup(true);
  form->addRow("Start &date (once):", dteStart_);

  auto* days = new QWidget(detailsPart_);
  auto* dayRow = new QHBoxLayout(days);
  dayRow->setContentsMargins(0, 0, 0, 0);
  // One check box per day, with object names from the captions, such as chkDaySun.
  for (int day = 0; day < 7; ++day) {
    chkDays_[day] = new QCheckBox(kDayCaptions[day], days);
    chkDays_[day]->setObjectName(QString("chkDay") + kDayCaptions[day]);
    dayRow->addWidget(chkDays_[day]);
  }
  form->addRow("Days (weekly):", days);
  spnDay_ = new QSpinBox(detailsPart_);
  spnDay_->setObjectName("spnDayOfMonth");
  // QSpinBox clamps any value SetTask passes to this range.
  spnDay_->setRange(1, 31);
  form->addRow("Day of the &month (monthly):", spnDay_);
}

// Only the controls of the chosen kind are editable: the time for every kind but AtStartup, the
// date for Once, the days for Weekly and the day of the month for Monthly. Task still reads the
// disabled ones.
void TTaskEditor::UpdateDetails() {
  const TScheduleKind kind = ChosenKind();
  tmeStart_->setEnabled(kind != TScheduleKind::AtStartup);
  dteStart_->setEnabled(kind == TScheduleKind::Once);
  for (QCheckBox* day : chkDays_) day->setEnabled(kind == TScheduleKind::Weekly);
  spnDay_->setEnabled(kind == TScheduleKind::Monthly);
}

// Returns the first checked button in map key order. Radio buttons sharing a parent are exclusive,
// so at most one is checked; when none is, the result is Daily.
TScheduleKind TTaskEditor::ChosenKind() const {
  for (const auto& [kind, button] : kindButtons_) {
    if (button->isChecked()) return kind;
  }
  return TScheduleKind::Daily;
}

// The dialog starts at the current program text. A cancelled dialog returns an empty name and
// leaves the field unchanged.
void TTaskEditor::ChooseProgram() {
  const QString file =
      FileDialogs().OpenFileName(namePart_, {.Caption = "Program to run",
                                             .StartPath = edtProgram_->text(),
                                             .Filter = "Shell scripts (*.sh);;All files (*)"});
  if (!file.isEmpty()) edtProgram_->setText(file);
}

void TTaskEditor::SetTask(const TScheduledTask& task) {
  edtName_->setText(Text(task.Name));
  edtProgram_->setText(Text(task.Program));
  const TTaskSchedule& schedule = task.Schedule;
  // A kind cron cannot express is loaded as Daily, because its button is disabled. For example, a
  // task with Kind WhenIdle shows as Daily, and Task then returns it as Daily.
  kindButtons_.at(CronCanExpress(schedule.Kind) ? schedule.Kind : TScheduleKind::Daily)
      ->setChecked(true);
  tmeStart_->setTime(QTime(schedule.Hour, schedule.Minute));
  const QDate date = QDate::fromString(Text(schedule.Date), "yyyy-MM-dd");
  // The date must match yyyy-MM-dd exactly. An empty or malformed date becomes tomorrow.
  dteStart_->setDate(date.isValid() ? date : QDate::currentDate().addDays(1));
  // The shift binds tighter than the mask, so this tests bit day. For example, WeekDays 34 (bits 1
  // and 5) checks Mon and Fri.
  for (int day = 0; day < 7; ++day) chkDays_[day]->setChecked((schedule.WeekDays >> day & 1U) != 0);
  spnDay_->setValue(schedule.DayOfMonth);
  UpdateDetails();
}

TScheduledTask TTaskEditor::Task(const TScheduledTask& base) const {
  // Starts from base so that fields the editor has no control for, such as Creator and
  // RunRecordFile, survive.
  TScheduledTask task = base;
  // The name is taken as typed, while the program has its surrounding spaces removed.
  task.Name = TaskName();
  task.Program = edtProgram_->text().trimmed().toStdString();
  TTaskSchedule& schedule = task.Schedule;
  schedule.Kind = ChosenKind();
  schedule.Hour = tmeStart_->time().hour();
  schedule.Minute = tmeStart_->time().minute();
  // Only a Once task keeps a date; every other kind gets an empty string. Week days and day of
  // month are written whatever the kind.
  schedule.Date = schedule.Kind == TScheduleKind::Once
                      ? dteStart_->date().toString("yyyy-MM-dd").toStdString()
                      : "";
  // Rebuilt from zero so that unchecked days clear their bits. For example, Sun and Sat checked
  // give 1 | 64 = 65.
  schedule.WeekDays = 0;
  for (int day = 0; day < 7; ++day) {
    if (chkDays_[day]->isChecked()) schedule.WeekDays |= 1U << day;
  }
  schedule.DayOfMonth = spnDay_->value();
  return task;
}

std::string TTaskEditor::TaskName() const { return edtName_->text().toStdString(); }

void TTaskEditor::SetNameReadOnly(bool readOnly) { edtName_->setReadOnly(readOnly); }

}  // namespace ferrox
