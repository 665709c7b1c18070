#pragma once

#include "wizard/wizard_dlg.h"

namespace ferrox {

/// The source page of a table-to-table session: schema, table and the first rows of it.
class TOpenTableDlg : public TWizardDlg {
  Q_OBJECT

 public:
  explicit TOpenTableDlg(QWidget* parent = nullptr);
};

}  // namespace ferrox
