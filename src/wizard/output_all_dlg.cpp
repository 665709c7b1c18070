#include "wizard/output_all_dlg.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

namespace ferrox {

TOutputAllDlg::TOutputAllDlg(QWidget* parent) : TOutputDlg(parent) {
  setObjectName("OutputAllDlg");
  auto* lblBatchNotify = new QLabel(this);
  lblBatchNotify->setObjectName("lblBatchNotify");
  auto* progress = new QHBoxLayout();
  auto* pbBatch = new QProgressBar(this);
  pbBatch->setObjectName("pbBatch");
  pbBatch->setAccessibleName("Overall progress");
  // The percent label is the one number shown (see the item's bar).
  pbBatch->setTextVisible(false);
  auto* lblBatchPercent = new QLabel(this);
  lblBatchPercent->setObjectName("lblBatchPercent");
  progress->addWidget(pbBatch, 1);
  progress->addWidget(lblBatchPercent);
  auto* lblBatchMessage = new QLabel(this);
  lblBatchMessage->setObjectName("lblBatchMessage");
  lblBatchMessage->setWordWrap(true);
  // The overall progress comes first; the item's progress of the base page follows.
  WorkLayout()->insertWidget(0, lblBatchNotify);
  WorkLayout()->insertLayout(1, progress);
  WorkLayout()->insertWidget(2, lblBatchMessage);
}

}  // namespace ferrox
