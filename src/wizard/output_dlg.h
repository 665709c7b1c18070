#pragma once

#include "wizard/wizard_dlg.h"

namespace ferrox {

/// The execution page of a one-item session: the item's progress and the run's messages.
class TOutputDlg : public TConvertDlg {
  Q_OBJECT

 public:
  explicit TOutputDlg(QWidget* parent = nullptr);
};

}  // namespace ferrox
