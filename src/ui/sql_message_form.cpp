/*
 * A dialog that shows a message above a read-only, highlighted copy of the SQL it concerns, with
 * one Close button that accepts.
 */
#include "ui/sql_message_form.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/sql_highlighter.h"

namespace ferrox {

TSqlMessageForm::TSqlMessageForm(QWidget* parent)
    : QDialog(parent), txtMessage_(new QLabel(this)), edtSql_(new QPlainTextEdit(this)) {
  setObjectName("SqlMessageForm");
  setWindowTitle("Sql Message");
  txtMessage_->setObjectName("txtMessage");
  txtMessage_->setWordWrap(true);
  txtMessage_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  edtSql_->setObjectName("edtSql");
  edtSql_->setAccessibleName("Sql");
  edtSql_->setReadOnly(true);
  edtSql_->setLineWrapMode(QPlainTextEdit::NoWrap);
  edtSql_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  // The highlighter takes the document as its Qt parent, so it lives as long as the editor and no
  // pointer to it needs to be kept.
  new TSqlHighlighter(edtSql_->document());

  auto* close = new QPushButton("Close", this);
  close->setObjectName("btnClose");
  close->setDefault(true);
  connect(close, &QPushButton::clicked, this, &QDialog::accept);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(close);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(txtMessage_);
  // Stretch factor 1 gives the SQL editor all extra height, while the message label keeps its
  // natural size.
  layout->addWidget(edtSql_, 1);
  layout->addLayout(buttons);
  resize(560, 320);
}

void TSqlMessageForm::SetSql(const QString& sql) { edtSql_->setPlainText(sql); }

void TSqlMessageForm::SetMessage(const QString& text, bool isError) {
  txtMessage_->setText(text);
  QPalette palette = txtMessage_->palette();
  // Only the window text colour changes, so the rest of the label's palette stays as inherited.
  palette.setColor(QPalette::WindowText, isError ? Qt::red : Qt::black);
  txtMessage_->setPalette(palette);
}

}  // namespace ferrox
