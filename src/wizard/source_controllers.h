#pragma once

#include <memory>
#include <string>
#include <vector>

#include "wizard/data_convert_controller.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QTableWidget;

namespace ferrox {

class TDBDictionary;
class TQuerySourceOptions;
class TSourceOptions;
class TSourceQueryUIPackage;
class TSourceSchemaOptions;
class TSourceSchemaUIPackage;
class TSourceTableUIPackage;
class TTableSourceOptions;

/// Base of the controllers that fill a source option object.
class TSourceController : public TDataConvertController {
 protected:
  /// A source re-reads its columns and first rows; one without an item has none.
  void RefreshOptions() override;
};

/// The source schema drop-down and the "Show Views" check box.
class TSourceSchemaView : public TDataConvertView {
 public:
  TSourceSchemaView(TSourceSchemaUIPackage& area, TDBDictionary& dictionary);
  /// Selects a schema; a name not listed shows "Source DB Schema: \"name\" not exists." and
  /// leaves nothing selected.
  void SelectSchema(const std::string& name);
  std::string Schema() const;
  bool ShowViews() const;
  void SetShowViews(bool showViews);
  bool ValidateView() override;

 private:
  TSourceSchemaUIPackage& area_;
};

/// The source table drop-down: the tables of its schema, then its views when asked.
class TSourceTableView : public TDataConvertView {
 public:
  TSourceTableView(TSourceTableUIPackage& area, TDBDictionary& dictionary);
  /// A different schema or flag refills the list, keeping the selected name when listed.
  void SetSchema(const std::string& schema);
  void SetShowViews(bool showViews);
  /// False (and nothing selected) when the name is not listed.
  bool SelectTable(const std::string& name);
  std::string Table() const;
  bool ShowViews() const { return showViews_; }
  bool ValidateView() override;

 private:
  void Refill();

  TSourceTableUIPackage& area_;
  TDBDictionary& dictionary_;
  std::string schema_;
  bool showViews_ = false;
};

class TSourceSchemaController : public TDataConvertController {
 public:
  void InitUI() override;
  void DoLoadSessionOptions() override;
  void DoSaveSessionOptions() override;
  TSourceSchemaView* SchemaView() const;

 private:
  /// The schema options themselves, or those of a table source.
  TSourceSchemaOptions& SchemaOptions() const;
};

class TSourceTableController : public TDataConvertController {
 public:
  void InitUI() override;
  void DoLoadSessionOptions() override;
  void DoSaveSessionOptions() override;
  TSourceTableView* TableView() const;
};

/// A source table: the schema part and the table part, kept in step.
class TTableSourceController : public TSourceController {
 public:
  TTableSourceController();
  void SetOptions(TDataConvertModel* options) override;
  void InitUIForSubControllers() override;

 private:
  TTableSourceOptions* TableOptions() const;

  TSourceSchemaController schema_;
  TSourceTableController table_;
};

/// The SQL editor of a query source; "Show Data" is its change.
class TSourceQueryView : public TDataConvertView {
 public:
  explicit TSourceQueryView(TSourceQueryUIPackage& area);
  std::string Sql() const;
  void SetSql(const std::string& sql);
  /// The text was typed into since it was last shown or loaded.
  bool Edited() const { return edited_; }
  bool ValidateView() override;

 private:
  TSourceQueryUIPackage& area_;
  bool edited_ = false;
};

class TSourceQueryController : public TDataConvertController {
 public:
  void InitUI() override;
  void DoLoadSessionOptions() override;
  void DoSaveSessionOptions() override;
  /// A query typed but never shown is read now, so the next page sees its columns.
  bool DoValidate() override;
  TSourceQueryView* QueryView() const;
};

/// A query source. "Show Data" is an explicit request to see rows, so the refresh reads the
/// first rows too (a table's refresh reads them anyway).
class TQuerySourceController : public TSourceController {
 public:
  TQuerySourceController();
  void SetOptions(TDataConvertModel* options) override;
  void InitUIForSubControllers() override;

 protected:
  void RefreshOptions() override;

 private:
  TSourceQueryController query_;
};

/// A plain source controller (built by name for type + "_Origin") whose every change first
/// fills the page's preview grid with the source's first rows.
class TShowDataSourceController : public TSourceController {
 public:
  explicit TShowDataSourceController(const std::string& originType);
  ~TShowDataSourceController() override;
  void SetOptions(TDataConvertModel* options) override;
  void InitUIForSubControllers() override;
  TSourceController& Inner() const { return *inner_; }

 protected:
  /// The inner controller has refreshed the options already.
  void RefreshOptions() override {}

 private:
  void FillGrid();

  std::unique_ptr<TSourceController> inner_;
  QTableWidget* grid_ = nullptr;
};

/// The source side of a one-item session: hands the item's options and the whole area to the
/// controller of the source type.
class T1ItemSourceSetController : public TDataConvertController {
 public:
  explicit T1ItemSourceSetController(const std::string& sourceType);
  ~T1ItemSourceSetController() override;
  void SetOptions(TDataConvertModel* options) override;
  void InitUIForSubControllers() override;
  TSourceOptions* CurrentSourceOptions() const;

 protected:
  void RefreshOptions() override {}

 private:
  std::unique_ptr<TSourceController> inner_;
};

/// Writes a source's column names and preview rows into a grid, row numbers in column 0.
void FillSourceDataGrid(QTableWidget& grid, const TSourceOptions& options);

}  // namespace ferrox
