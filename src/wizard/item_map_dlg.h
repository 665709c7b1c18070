#pragma once

#include <QDialog>

#include "wizard/wizard_dlg.h"

class QTableWidget;

namespace ferrox {

/// The item map page of a many-to-many session: one row per chosen source table with the
/// table it goes into and its field map.
class TItemMapDlg : public TWizardDlg {
  Q_OBJECT

 public:
  explicit TItemMapDlg(QWidget* parent = nullptr);
};

/// "Map Fields": the field map of one item of a many-to-many session.
class TMapFieldsDlg : public QDialog {
  Q_OBJECT

 public:
  explicit TMapFieldsDlg(QWidget* parent = nullptr);
  /// The dialog's own column captions (set once the field-map view has set up the grid).
  void SetHeaders();

 private:
  QTableWidget* grdFields_ = nullptr;
};

}  // namespace ferrox
