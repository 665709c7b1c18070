#pragma once

#include "wizard/output_dlg.h"

namespace ferrox {

/// The execution page of a many-item session: the overall progress over the items above the
/// current item's progress and the run's messages.
class TOutputAllDlg : public TOutputDlg {
  Q_OBJECT

 public:
  explicit TOutputAllDlg(QWidget* parent = nullptr);
};

}  // namespace ferrox
