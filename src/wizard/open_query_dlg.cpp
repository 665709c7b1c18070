/*
 * Builds the page for entering a source query. It has a fixed-width, syntax-highlighted SQL editor
 * under a "Query" label, a Word Wrap toggle, and a Show Data button. The shared source preview is
 * added below all of these.
 */
#include "wizard/open_query_dlg.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "ui/sql_highlighter.h"

#include "wizard/string_grid.h"

namespace ferrox {

TOpenQueryDlg::TOpenQueryDlg(QWidget* parent) : TWizardDlg(parent) {
  setObjectName("OpenQueryDlg");
  auto* lblQuery = new QLabel("Query", this);
  lblQuery->setObjectName("lblQuery");
  auto* tbWrap = new QToolButton(this);
  tbWrap->setObjectName("tbWrap");
  tbWrap->setText("Word Wrap");
  tbWrap->setCheckable(true);
  auto* header = new QHBoxLayout();
  header->addWidget(lblQuery);
  header->addStretch(1);
  header->addWidget(tbWrap);
  WorkLayout()->addLayout(header);

  // The editor's own context menu offers Cut, Copy, Paste and Select All on the usual keys.
  auto* edtSql = new QPlainTextEdit(this);
  edtSql->setObjectName("edtSql");
  edtSql->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  edtSql->setLineWrapMode(QPlainTextEdit::NoWrap);
  // The highlighter is parented to the editor's document, which owns it.
  new TSqlHighlighter(edtSql->document());
  lblQuery->setBuddy(edtSql);
  // Wrapping starts off; the toggle switches between wrapping at the widget's width and no
  // wrapping.
  connect(tbWrap, &QToolButton::toggled, edtSql, [edtSql](bool wrap) {
    edtSql->setLineWrapMode(wrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
  });
  WorkLayout()->addWidget(edtSql, 1);

  auto* btnGetFields = new QPushButton("Show Data", this);
  btnGetFields->setObjectName("btnGetFields");
  auto* buttons = new QHBoxLayout();
  buttons->addWidget(btnGetFields);
  buttons->addStretch(1);
  WorkLayout()->addLayout(buttons);

  // Called last so the preview sits below the button row in the work layout.
  AddSourcePreview(*this, *WorkLayout());
}

}  // namespace ferrox
