/*
 * Runs every file chooser through one QFileDialog helper, or through an installed replacement.
 * FileDialogs() returns the replacement when one is set, else the file-scope real one.
 */
#include "ui/file_dialogs.h"

#include <QFileDialog>

namespace ferrox {

namespace {

TFileDialogs realDialogs;
TFileDialogs* installedDialogs = nullptr;

// Open asks for an existing file, while save accepts any name and appends the default suffix to a
// typed name that lacks one. Cancelling or an empty selection returns an empty string.
QString Ask(QWidget* parent, const TFileQuestion& question, bool save) {
  // A start path naming a file opens its folder with the file selected.
  QFileDialog dialog(parent, question.Caption, question.StartPath, question.Filter);
  dialog.setObjectName(save ? "dlgSaveFile" : "dlgOpenFile");
  dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  dialog.setDefaultSuffix(question.DefaultSuffix);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().constFirst();
}

}  // namespace

QString TFileDialogs::OpenFileName(QWidget* parent, const TFileQuestion& question) {
  return Ask(parent, question, false);
}

QString TFileDialogs::SaveFileName(QWidget* parent, const TFileQuestion& question) {
  return Ask(parent, question, true);
}

TFileDialogs& FileDialogs() { return installedDialogs ? *installedDialogs : realDialogs; }

void SetFileDialogs(TFileDialogs* dialogs) { installedDialogs = dialogs; }

}  // namespace ferrox
