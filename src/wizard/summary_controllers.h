#pragma once

#include "wizard/data_convert_controller.h"

class QTableWidget;

namespace ferrox {

class TConvertRowsSelectUIPackage;
class TDestOptions;
class TSourceOptions;

/// "All" rows or a "Part": how many to copy and how many to skip first.
class TConvertRowsSelectView : public TDataConvertView {
 public:
  explicit TConvertRowsSelectView(TConvertRowsSelectUIPackage& area);
  TConvertRowsSelectUIPackage& Area() const { return area_; }
  void ShowPart(bool visible);

 private:
  TConvertRowsSelectUIPackage& area_;
};

class TConvertRowsSelectController : public TDataConvertController {
 public:
  void InitUI() override;
  void DoSaveSessionOptions() override;
  void DoLoadSessionOptions() override;

 private:
  TConvertRowsSelectView* RowsView() const;
};

/// The error limit and the log file (by default one per day in the application folder).
class TConvertMiscController : public TDataConvertController {
 public:
  void InitUI() override;
  void DoSaveSessionOptions() override;
  void DoLoadSessionOptions() override;
  /// Creates the log file when missing (an existing one keeps its lines); one that cannot be
  /// written is refused with a message.
  void CheckLogFile();
  /// The "..." beside the report file: a save dialog for a .json file.
  void ChooseReportFile();
};

/// Previews of the first rows; the null one (targets other than a table) does nothing.
class TPreviewController : public TDataConvertController {
 public:
  virtual void SourceChanged() {}
  virtual void FieldMapChanged() {}
  void SetSourceOptions(TSourceOptions* source) { source_ = source; }
  void SetDestOptions(TDestOptions* dest) { dest_ = dest; }

 protected:
  TSourceOptions* source_ = nullptr;
  TDestOptions* dest_ = nullptr;
};

class TNullPreviewController : public TPreviewController {};

/// The summary page's grid: the first source rows under the target field names, columns left
/// out of the map hidden.
class TGridPreviewController : public TPreviewController {
 public:
  void InitUI() override;
  void DoLoadSessionOptions() override;
  void SourceChanged() override;
  void FieldMapChanged() override;

 private:
  void FillRows();
  void FillHeaders();
  void HideColumns();
  QTableWidget* grid_ = nullptr;
};

/// The item map of sessions with one item per side: nothing to map.
class TItemMapController : public TDataConvertController {
 public:
  virtual void SourceChanged() {}
  virtual void DestChanged() {}
  virtual void AfterExecute() {}
};

class TNullItemMapController : public TItemMapController {};

}  // namespace ferrox
