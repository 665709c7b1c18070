/*
 * A modal dialog with a read-only text box holding a copy of the debug log taken when the dialog
 * is built. Later log lines do not appear until it is opened again.
 */
#include "ui/log_viewer_form.h"

#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "log/debug_helper.h"

namespace ferrox {

TLogViewerForm::TLogViewerForm(QWidget* parent) : QDialog(parent) {
  setObjectName("LogViewerForm");
  setWindowTitle("Log");
  resize(700, 450);
  memLog_ = new QPlainTextEdit(this);
  memLog_->setObjectName("memLog");
  memLog_->setAccessibleName("Log");
  memLog_->setReadOnly(true);
  // CRLF pairs become single newlines, so Windows-style line ends do not leave stray characters in
  // the text box.
  memLog_->setPlainText(QString::fromStdString(TDebugHelper::DebugLogText()).replace("\r\n", "\n"));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(memLog_);
}

void ShowLogViewer(QWidget* parent) {
  TLogViewerForm form(parent);
  form.exec();
}

}  // namespace ferrox
