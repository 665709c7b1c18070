#include "ui/db_info_dlg.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "app/app.h"

namespace ferrox {

TDBInfoDlg::TDBInfoDlg(QWidget* parent) : QDialog(parent), memInfo_(new QPlainTextEdit) {
  setObjectName("DBInfoDlg");
  setWindowTitle("Database Information");
  memInfo_->setObjectName("memInfo");
  memInfo_->setAccessibleName("Info");
  memInfo_->setReadOnly(true);
  memInfo_->setLineWrapMode(QPlainTextEdit::NoWrap);
  memInfo_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  memInfo_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

  auto* pages = new QTabWidget(this);
  pages->setObjectName("pcInfo");
  auto* page = new QWidget;
  page->setObjectName("tsInfo");
  auto* pageLayout = new QVBoxLayout(page);
  pageLayout->addWidget(memInfo_);
  pages->addTab(page, " Info");

  auto* copy = new QPushButton("Copy", this);
  copy->setObjectName("btnCopy");
  connect(copy, &QPushButton::clicked, this, &TDBInfoDlg::Copy);
  auto* close = new QPushButton("Close", this);
  close->setObjectName("btnClose");
  close->setDefault(true);
  connect(close, &QPushButton::clicked, this, &QDialog::accept);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(close);
  buttons->addWidget(copy);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(pages, 1);
  layout->addLayout(buttons);
  resize(420, 300);
  Fill();
}

void TDBInfoDlg::Fill() {
  QStringList lines;
  if (TApp::HasInstance()) {
    const TDBConvertApp& app = TDBConvertApp::Instance();
    for (auto [title, description] : {std::pair{"[Source DB]", app.DescribeSourceDB()},
                                      std::pair{"[Target DB]", app.DescribeDestDB()}}) {
      if (description.empty()) continue;
      lines << title;
      lines << QString::fromStdString(description).split("\r\n");
      lines << "";
    }
  }
  memInfo_->setPlainText(lines.join('\n'));
}

void TDBInfoDlg::Copy() { QGuiApplication::clipboard()->setText(memInfo_->toPlainText()); }

void ShowDBInfo(QWidget* parent) {
  TDBInfoDlg dialog(parent);
  dialog.exec();
}

}  // namespace ferrox
