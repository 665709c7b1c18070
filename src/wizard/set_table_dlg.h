#pragma once

#include "wizard/wizard_dlg.h"

namespace ferrox {

/// The target page of a session into one table: schema, table, load type, update key and the
/// field map.
class TSetTableDlg : public TWizardDlg {
  Q_OBJECT

 public:
  explicit TSetTableDlg(QWidget* parent = nullptr);
};

}  // namespace ferrox
