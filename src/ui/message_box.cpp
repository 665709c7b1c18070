/*
 * Default message boxes built on QMessageBox's static helpers, plus one process-wide switch.
 * Messages() returns the replacement installed by SetMessages, or the built-in instance when none
 * is installed.
 */
#include "ui/message_box.h"

#include <QMessageBox>

namespace ferrox {

namespace {
// The built-in boxes, used whenever installedBoxes is null. The installed pointer is not owned, so
// its object must outlive its installation.
TMessageBoxes realBoxes;
TMessageBoxes* installedBoxes = nullptr;
}  // namespace

void TMessageBoxes::Information(QWidget* parent, const QString& title, const QString& text) {
  QMessageBox::information(parent, title, text);
}

void TMessageBoxes::Warning(QWidget* parent, const QString& title, const QString& text) {
  QMessageBox::warning(parent, title, text);
}

void TMessageBoxes::Error(QWidget* parent, const QString& title, const QString& text) {
  QMessageBox::critical(parent, title, text);
}

bool TMessageBoxes::Confirm(QWidget* parent, const QString& title, const QString& text) {
  return QMessageBox::question(parent, title, text, QMessageBox::Ok | QMessageBox::Cancel,
                               QMessageBox::Ok) == QMessageBox::Ok;
}

// The default buttons differ: Confirm defaults to OK, Question to No, so Enter in a Question
// answers false.
bool TMessageBoxes::Question(QWidget* parent, const QString& title, const QString& text) {
  return QMessageBox::question(parent, title, text, QMessageBox::Yes | QMessageBox::No,
                               QMessageBox::No) == QMessageBox::Yes;
}

TMessageBoxes& Messages() { return installedBoxes ? *installedBoxes : realBoxes; }

void SetMessages(TMessageBoxes* boxes) { installedBoxes = boxes; }

}  // namespace ferrox
