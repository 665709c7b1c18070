#pragma once

#include "wizard/wizard_dlg.h"

namespace ferrox {

/// The source page of a many-table session: a schema and the tables (or views) to copy.
/// It is the first page, so it has no Back button.
class TSelectSourceDBSchemaDlg : public TWizardDlg {
  Q_OBJECT

 public:
  explicit TSelectSourceDBSchemaDlg(QWidget* parent = nullptr);
};

}  // namespace ferrox
