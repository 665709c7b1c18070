#pragma once

#include <memory>
#include <string>

#include "wizard/data_convert_controller.h"

namespace ferrox {

class TDBDictionary;
class TDestBatchDBUIPackage;
class TDestSchemaUIPackage;
class TDestTableCreator;
class TDestTableUIPackage;
class TSourceOptions;
class TTableDestOptions;

/// Base of the controllers that fill a target option object.
class TDestController : public TDataConvertController {
 public:
  /// The source of the copy changed: follow its name.
  virtual void SourceChanged() {}
  /// Shows the rows of the target after a run.
  virtual void ViewResult() {}
  /// The current source of the copy (not owned; for New Table and for following its name).
  void SetSourceOptions(TSourceOptions* source) { source_ = source; }
  TSourceOptions* SourceOptions() const { return source_; }

 protected:
  TSourceOptions* source_ = nullptr;
};

/// The target schema drop-down (and the schema page's table list).
class TDestSchemaView : public TDataConvertView {
 public:
  TDestSchemaView(TDestSchemaUIPackage& area, TDBDictionary& dictionary);
  /// Selects name; a name not listed selects the first schema instead.
  void SelectSchema(const std::string& name);
  std::string Schema() const;

 private:
  TDestSchemaUIPackage& area_;
  TDBDictionary& dictionary_;
};

/// The target table, its load type and update key.
class TDestTableView : public TDataConvertView {
 public:
  TDestTableView(TDestTableUIPackage& area, TDBDictionary& dictionary);
  ~TDestTableView() override;
  /// A different schema refills the table list, keeping the selected name when listed.
  void SetSchema(const std::string& schema);
  /// Selects the table (nothing when absent) and rebuilds the update-key list.
  void SelectTable(const std::string& name);
  void SelectLoadType(const std::string& loadType);
  void SelectUpdateKey(const std::string& key);
  void RefreshTables();
  std::string Table() const;
  std::string LoadType() const;
  std::string UpdateKey() const;
  const std::string& Schema() const { return schema_; }
  bool ValidateView() override;
  /// Runs the create-table dialog for the source; a created table is listed and selected.
  void NewTable(TSourceOptions* source);

 private:
  void RefillTables();
  void RebuildUpdateKeys();
  void ShowUpdateKey();

  TDestTableUIPackage& area_;
  TDBDictionary& dictionary_;
  std::string schema_;
};

/// The schema of a target table or of a target set (its options are either).
class TDestSchemaController : public TDataConvertController {
 public:
  void InitUI() override;
  void DoLoadSessionOptions() override;
  void DoSaveSessionOptions() override;
  TDestSchemaView* SchemaView() const;
};

class TDestTableController : public TDataConvertController {
 public:
  /// owner gives the source of the copy.
  explicit TDestTableController(const TDestController& owner) : owner_(owner) {}
  void InitUI() override;
  void DoLoadSessionOptions() override;
  void DoSaveSessionOptions() override;
  TDestTableView* TableView() const;

 private:
  const TDestController& owner_;
};

/// A target table: the schema part and the table part, kept in step.
class TTableDestController : public TDestController {
 public:
  TTableDestController();
  void SetOptions(TDataConvertModel* options) override;
  void InitUIForSubControllers() override;
  void SourceChanged() override;
  void ViewResult() override;

 protected:
  /// The target's structure follows the chosen table.
  void RefreshOptions() override;

 private:
  TTableDestOptions& TableOptions() const;

  TDestSchemaController schema_;
  TDestTableController table_;
};

/// The target side of a one-item session: hands the item's options, the current source and
/// the whole area to the controller of the target type.
class T1ItemDestSetController : public TDataConvertController {
 public:
  explicit T1ItemDestSetController(const std::string& destType);
  ~T1ItemDestSetController() override;
  void SetOptions(TDataConvertModel* options) override;
  void InitUIForSubControllers() override;
  /// The session's source set; its current item is the source the target follows.
  void SetSourceSetOptions(TDataConvertModel* sourceSet);
  void SourceChanged();
  void ViewResult();

 private:
  std::unique_ptr<TDestController> inner_;
};

class TSchemaObjectOptions;

/// The load type of every table of a set: the radio buttons of the group.
class TDestBatchDBView : public TDataConvertView {
 public:
  explicit TDestBatchDBView(TDestBatchDBUIPackage& area);
  /// A type not offered selects nothing.
  void SelectLoadType(const std::string& loadType);
  std::string LoadType() const;
  /// The check boxes and the DEFINER choice show the options, or write into them.
  void ShowObjects(const TSchemaObjectOptions& options);
  void ReadObjects(TSchemaObjectOptions& options) const;

 private:
  TDestBatchDBUIPackage& area_;
};

/// The load type of a set's tables (kept by the schema-contain options).
class TDestBatchDBController : public TDataConvertController {
 public:
  void InitUI() override;
  void DoLoadSessionOptions() override;
  void DoSaveSessionOptions() override;
  TDestBatchDBView* BatchView() const;
};

/// The target schema of a set and the load type of its tables.
class TSchemaContainController : public TDataConvertController {
 public:
  TSchemaContainController();
  void SetOptions(TDataConvertModel* options) override;
  void InitUIForSubControllers() override;

 protected:
  /// The list of the schema's tables follows the chosen schema.
  void RefreshOptions() override;

 private:
  TDestSchemaController schema_;
  TDestBatchDBController batch_;
};

/// The target side of a many-to-many session: hands the container options and the contain part
/// of the area to the contain controller of the item type; an unattached table controller on
/// the item target options shows the last item's rows after a run.
class TNItemDestSetController : public TDataConvertController {
 public:
  explicit TNItemDestSetController(const std::string& itemType);
  ~TNItemDestSetController() override;
  void SetOptions(TDataConvertModel* options) override;
  void InitUIForSubControllers() override;
  void ViewResult();

 protected:
  /// The container lists the tables of its (possibly new) schema.
  void RefreshOptions() override;

 private:
  std::unique_ptr<TDataConvertController> contain_;
  std::unique_ptr<TDestController> item_;
};

}  // namespace ferrox
