#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QStringList>

#include "options/convert_type_options.h"
#include "wizard/data_convert_controller.h"
#include "wizard/summary_controllers.h"

class QTableWidget;

namespace ferrox {

class TDestOptions;
class TFieldMapUIPackage;
class TItemMapUIPackage;
class TMapFieldsDlg;
class TNToNItemMapOptions;
class TNameValueList;
class TSourceOptions;
class TTableFieldMapController;

/// The item map grid: per row the include flag, the source item with its "..." button, the
/// destination item chosen among the target's tables or "To Be Created", and the "Fields"
/// button. The buttons and drop-downs are drawn by delegates, so a grid of thousands of rows
/// opens and scrolls at once; every cell has a screen-reader text naming its source item and is
/// reached and used from the keyboard.
class TItemMapView : public TDataConvertView {
 public:
  enum Column { kInclude = 0, kSource, kDest, kFields, kResult, kRows, kColumnCount };

  explicit TItemMapView(TItemMapUIPackage& area);

  /// One included row per name, destinations not chosen yet.
  void SetSourceItems(const std::vector<std::string>& names);
  int RowCount() const;
  std::string Source(int row) const;
  bool Include(int row) const;
  void SetInclude(int row, bool include);
  /// The chosen destination; empty when none.
  std::string Dest(int row) const;
  /// Selects the choice of that name (exact); an unknown name selects nothing.
  void SelectDest(int row, const std::string& name);
  /// The choice equal to name without regard to case; empty when none.
  std::string FindChoice(const std::string& name) const;
  /// Replaces every row's choices, keeping a row's selection when it is still offered.
  void SetDestChoices(const QStringList& choices);
  void AddDestChoice(const std::string& name);
  const QStringList& DestChoices() const { return choices_; }
  /// Focuses the grid on the row (a validation message names it).
  void FocusRow(int row);
  QTableWidget& Grid() const { return grid_; }

  /// The "..." button of a row's source item was clicked.
  std::function<void(int row)> OnShowData;
  /// The "Fields" button of a row was clicked.
  std::function<void(int row)> OnFields;

 private:
  QTableWidget& grid_;
  QStringList choices_;
};

/// Drives the "Map Fields" dialog for one item: its field-map grid works on the current source
/// and target options, and its result is the item's field-map string.
class TFieldsMapper {
 public:
  TFieldsMapper();
  ~TFieldsMapper();
  void SetOptions(TSourceOptions* source, TDestOptions* dest, TNameValueList* fieldsMaps);
  /// The stored map of the item in the grid, else a fresh automatic one; then the dialog,
  /// modally. Whether OK was pressed.
  bool Edit(const std::string& sourceItem);
  /// A fresh automatic mapping of the current item.
  void AutoMap();
  /// The field-map string of the grid.
  std::string GetMapString();
  TMapFieldsDlg& Dialog() const { return *dialog_; }

 private:
  std::unique_ptr<TMapFieldsDlg> dialog_;
  std::unique_ptr<TFieldMapUIPackage> package_;
  std::unique_ptr<TTableFieldMapController> controller_;
  TSourceOptions* source_ = nullptr;
  TDestOptions* dest_ = nullptr;
  TNameValueList* fieldsMaps_ = nullptr;
};

/// Base of the three column controllers: they share the item map's options and its view.
class TItemMapColumnController : public TDataConvertController {
 public:
  void SetMapView(TItemMapView* view) { mapView_ = view; }

 protected:
  TNToNItemMapOptions& MapOptions() const;
  /// Fails with message after focusing the row.
  bool Fail(int row, const std::string& message) const;

  TItemMapView* mapView_ = nullptr;
};

/// The source items: the tables chosen on the source page.
class TTableItemMapSourceColumnController : public TItemMapColumnController {
 public:
  void DoLoadSessionOptions() override;
  bool DoValidate() override;
};

/// Where each item goes: an existing target table or "To Be Created".
class TTableItemMapDestColumnController : public TItemMapColumnController {
 public:
  void DoLoadSessionOptions() override;
  /// The whole item list: one item per row.
  void DoSaveSessionOptions() override;
  bool DoValidate() override;
  /// Each row's destination: the table of its name (ignoring case), else "To Be Created".
  void AutoMap();
};

/// The field map of each item that goes into an existing table.
class TTableItemMapFiledsConfigColumnController : public TItemMapColumnController {
 public:
  TTableItemMapFiledsConfigColumnController();
  ~TTableItemMapFiledsConfigColumnController() override;
  void InitUI() override;
  /// Rows into existing tables without a stored map get a fresh one.
  void DoLoadSessionOptions() override;
  bool DoValidate() override;
  /// A fresh map for every row into an existing table (new sources or targets).
  void PrepareAll(bool onlyMissing);
  /// The "Fields" button of a row.
  void EditRow(int row);

 private:
  /// Points the item options at the row's source and target tables.
  void MakeCurrent(int row);
  bool HasExistingDest(int row) const;
  TNameValueList& FieldsMaps() const;

  std::unique_ptr<TFieldsMapper> mapper_;
};

/// The item map of a many-to-many session and its three column controllers on one grid.
class TNToNItemMapController : public TItemMapController {
 public:
  explicit TNToNItemMapController(const TConvertTypeOptions& type);
  ~TNToNItemMapController() override;
  void SetOptions(TDataConvertModel* options) override;
  void InitUI() override;
  void InitUIForSubControllers() override;
  /// The offered destinations are those of the loaded target schema.
  void DoLoadSessionOptions() override;
  void SourceChanged() override;
  void DestChanged() override;
  /// Rows that were "To Be Created" show the tables the run created.
  void AfterExecute() override;
  TItemMapView* MapView() const;

 private:
  TNToNItemMapOptions& MapOptions() const;
  /// The target schema's tables followed by "To Be Created".
  QStringList TargetChoices(bool currentSchema) const;
  void ShowSourceData(int row) const;

  TTableItemMapSourceColumnController source_;
  TTableItemMapDestColumnController dest_;
  TTableItemMapFiledsConfigColumnController fields_;
};

}  // namespace ferrox
