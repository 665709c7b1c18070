/*
 * Shows the main window's modal dialogs. ShowStartDialogOnce consults the stored setting and marks
 * the start dialog shown before opening it, so once it has appeared, later calls return false
 * without reading the setting.
 */
#include "ui/dialog_factory.h"

#include "app/startup.h"
#include "platform/settings_store.h"
#include "ui/about_box.h"
#include "ui/help_commands.h"

namespace ferrox {

bool TDialogFactory::ShowStartDialogOnce(QWidget* parent) {
  if (startDialogShown_) return false;
  TSettingsStore store;
  if (!ReadShowStartDialog(store)) return false;
  startDialogShown_ = true;
  ShowStartDialog(parent);
  return true;
}

void TDialogFactory::ShowStartDialog(QWidget* parent) {
  TStartTaskDlg dialog(commands_, parent);
  dialog.exec();
}

void TDialogFactory::ShowAbout(QWidget* parent) { ShowAboutBox(parent); }

void TDialogFactory::ShowUpdateCheck(QWidget* parent) { ferrox::ShowUpdateCheck(parent); }

}  // namespace ferrox
