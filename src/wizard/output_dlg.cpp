#include "wizard/output_dlg.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

namespace ferrox {

TOutputDlg::TOutputDlg(QWidget* parent) : TConvertDlg(parent) {
  setObjectName("OutputDlg");
  auto* lblNotify = new QLabel(this);
  lblNotify->setObjectName("lblNotify");
  lblNotify->setWordWrap(true);
  auto* progress = new QHBoxLayout();
  auto* pbConvert = new QProgressBar(this);
  pbConvert->setObjectName("pbConvert");
  pbConvert->setAccessibleName("Progress");
  // The percent label beside the bar is the one number shown: the bar's own text rounds
  // differently and would disagree with it.
  pbConvert->setTextVisible(false);
  auto* lblPercent = new QLabel(this);
  lblPercent->setObjectName("lblPercent");
  progress->addWidget(pbConvert, 1);
  progress->addWidget(lblPercent);
  auto* lblMessage = new QLabel(this);
  lblMessage->setObjectName("lblMessage");
  lblMessage->setWordWrap(true);
  WorkLayout()->insertWidget(0, lblNotify);
  WorkLayout()->insertLayout(1, progress);
  WorkLayout()->insertWidget(2, lblMessage);
}

}  // namespace ferrox
