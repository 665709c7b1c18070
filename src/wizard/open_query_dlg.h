#pragma once

#include "wizard/wizard_dlg.h"

namespace ferrox {

/// The source page of a query-to-table session: the query and the first rows it returns.
class TOpenQueryDlg : public TWizardDlg {
  Q_OBJECT

 public:
  explicit TOpenQueryDlg(QWidget* parent = nullptr);
};

}  // namespace ferrox
