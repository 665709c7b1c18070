#pragma once

#include <QObject>
#include <array>
#include <map>

#include "batch/scheduled_task.h"

class QAbstractButton;
class QCheckBox;
class QDateEdit;
class QLineEdit;
class QRadioButton;
class QSpinBox;
class QTimeEdit;
class QWidget;

namespace ferrox {

/// The controls that edit one scheduled task, in three parts that the new-task wizard shows on
/// its pages and the property dialog shows together: name and program, kind of schedule, and
/// the schedule's details (time, date, week days, day of month). The kinds cron cannot start
/// are shown disabled with a note.
class TTaskEditor : public QObject {
  Q_OBJECT

 public:
  explicit TTaskEditor(QObject* parent = nullptr);

  /// "Task name" and "Program to run" with its "..." button.
  QWidget* NamePart() const { return namePart_; }
  /// One radio button per kind of schedule and the note on the disabled ones.
  QWidget* KindPart() const { return kindPart_; }
  /// The details; only those of the chosen kind are enabled.
  QWidget* DetailsPart() const { return detailsPart_; }

  void SetTask(const TScheduledTask& task);
  /// The task as edited: base with the name, program and schedule of the controls.
  TScheduledTask Task(const TScheduledTask& base) const;
  std::string TaskName() const;
  /// Whether the name can be edited (not in the property dialog: the name is the task's key).
  void SetNameReadOnly(bool readOnly);

 private:
  void BuildNamePart();
  void BuildKindPart();
  void BuildDetailsPart();
  void UpdateDetails();
  TScheduleKind ChosenKind() const;
  void ChooseProgram();

  QWidget* namePart_ = nullptr;
  QWidget* kindPart_ = nullptr;
  QWidget* detailsPart_ = nullptr;
  QLineEdit* edtName_ = nullptr;
  QLineEdit* edtProgram_ = nullptr;
  std::map<TScheduleKind, QRadioButton*> kindButtons_;
  QTimeEdit* tmeStart_ = nullptr;
  QDateEdit* dteStart_ = nullptr;
  std::array<QCheckBox*, 7> chkDays_{};
  QSpinBox* spnDay_ = nullptr;
};

}  // namespace ferrox
