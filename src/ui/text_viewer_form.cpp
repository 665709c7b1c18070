/*
 * A modal, read-only plain-text viewer in a fixed-width font without line wrapping. ShowText loads
 * the text and runs the dialog. ShowFile reads a whole file as UTF-8 into a viewer on the stack,
 * or shows an error naming the file when it cannot be opened.
 */
#include "ui/text_viewer_form.h"

#include <QFile>
#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "ui/message_box.h"

namespace ferrox {

TTextViewerForm::TTextViewerForm(QWidget* parent) : QDialog(parent) {
  setObjectName("TextViewerForm");
  setWindowTitle("Text");
  resize(600, 400);
  memLog_ = new QPlainTextEdit(this);
  memLog_->setObjectName("memLog");
  memLog_->setAccessibleName("Text");
  memLog_->setReadOnly(true);
  memLog_->setLineWrapMode(QPlainTextEdit::NoWrap);
  memLog_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(memLog_);
}

void TTextViewerForm::ShowText(const QString& text) {
  memLog_->setPlainText(text);
  // exec blocks until the viewer closes, so the viewer on ShowFile's stack outlives its display.
  exec();
}

QString TTextViewerForm::Text() const { return memLog_->toPlainText(); }

void TTextViewerForm::ShowFile(QWidget* parent, const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    Messages().Error(parent, kProductTitle, "Cannot read " + path + ": " + file.errorString());
    return;
  }
  TTextViewerForm viewer(parent);
  viewer.setWindowTitle(path);
  viewer.ShowText(QString::fromUtf8(file.readAll()));
}

}  // namespace ferrox
