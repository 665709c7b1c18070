#pragma once

#include "wizard/wizard_dlg.h"

namespace ferrox {

/// The target page of a many-to-many session: the target schema (its tables listed) and how
/// every table is loaded. The tables themselves are chosen on the item map page.
class TSelectDestDBSchemaDlg : public TWizardDlg {
  Q_OBJECT

 public:
  explicit TSelectDestDBSchemaDlg(QWidget* parent = nullptr);
};

}  // namespace ferrox
