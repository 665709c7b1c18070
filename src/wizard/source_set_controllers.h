#pragma once

#include <memory>
#include <string>
#include <vector>

#include "wizard/data_convert_controller.h"
#include "wizard/source_controllers.h"

class QTableWidget;

namespace ferrox {

class TSourceItemsUIPackage;
class TSourceOptions;

/// The item grid of a set's source page: an include check box and a name per row.
/// Ticking rows is no change of its own: the choice is saved when the page is left.
class TSourceItemsView : public TDataConvertView {
 public:
  explicit TSourceItemsView(TSourceItemsUIPackage& area);
  /// One row per name, every row included.
  void SetItems(const std::vector<std::string>& names);
  /// Includes exactly the rows whose name is listed (exact comparison).
  void SetIncluded(const std::vector<std::string>& names);
  /// The names of the included rows, in grid order.
  std::vector<std::string> Included() const;
  void IncludeAll(bool include);
  bool ValidateView() override;

 private:
  QTableWidget& grid_;
};

/// The chosen items of a set (their names in the items options).
class TSourceItemsController : public TDataConvertController {
 public:
  void InitUI() override;
  void DoLoadSessionOptions() override;
  void DoSaveSessionOptions() override;
  TSourceItemsView* ItemsView() const;
};

/// A schema and the items chosen in it: a new schema or show-views state lists the schema's
/// items anew, all included.
class TSchemaChoiceController : public TDataConvertController {
 public:
  TSchemaChoiceController();
  void SetOptions(TDataConvertModel* options) override;
  void InitUIForSubControllers() override;
  /// The grid lists the loaded schema's items before the chosen ones are ticked.
  void DoLoadSessionOptions() override;

 private:
  void RefillItems();
  TSourceSchemaController schema_;
  TSourceItemsController items_;
};

/// The source side of a many-item session: hands the set's choice options and the choice part
/// of the area to the choice controller of the item type.
class TNItemSourceSetController : public TDataConvertController {
 public:
  TNItemSourceSetController(const std::string& itemType, const std::string& setTypeWord);
  ~TNItemSourceSetController() override;
  void SetOptions(TDataConvertModel* options) override;
  void InitUIForSubControllers() override;
  TDataConvertController& ChoiceController() const { return *choice_; }
  /// Points the item source options at the first chosen item (reading its columns).
  void SelectFirstItem();
  TSourceOptions* CurrentSourceOptions() const;
  const std::string& SetTypeWord() const { return setTypeWord_; }

 protected:
  /// The item options are read when an item is selected, not on every change of the choice.
  void RefreshOptions() override {}

 private:
  std::unique_ptr<TDataConvertController> choice_;
  std::string setTypeWord_;
};

}  // namespace ferrox
