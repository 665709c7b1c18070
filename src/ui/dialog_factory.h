#pragma once

#include "ui/start_task_dlg.h"

class QWidget;

namespace ferrox {

/// Creates the main window's own modal dialogs (the start dialog, the about box, the update
/// check) and remembers whether the start dialog was already shown by itself in this run.
class TDialogFactory {
 public:
  explicit TDialogFactory(TStartTaskDlg::Commands commands) : commands_(std::move(commands)) {}

  /// Shows the start dialog when the setting asks for it and it has not been shown by itself
  /// yet; returns whether it was shown.
  bool ShowStartDialogOnce(QWidget* parent);
  /// The start dialog on request (the task button).
  void ShowStartDialog(QWidget* parent);
  bool StartDialogShown() const { return startDialogShown_; }
  void ShowAbout(QWidget* parent);
  void ShowUpdateCheck(QWidget* parent);

 private:
  TStartTaskDlg::Commands commands_;
  bool startDialogShown_ = false;
};

}  // namespace ferrox
