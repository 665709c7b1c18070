#pragma once

#include "wizard/wizard_dlg.h"

namespace ferrox {

/// The summary page of a session into a table: the summary, a preview of the first rows under
/// the target field names, the rows to copy, the error limit and the log file.
class TPreviewSummaryDlg : public TSummaryDlg {
  Q_OBJECT

 public:
  explicit TPreviewSummaryDlg(QWidget* parent = nullptr);
};

/// The summary page of a session into a set of tables: the preview part is hidden (a set has
/// no single target to preview).
class TSimpleSummaryDlg : public TPreviewSummaryDlg {
  Q_OBJECT

 public:
  explicit TSimpleSummaryDlg(QWidget* parent = nullptr);
};

}  // namespace ferrox
