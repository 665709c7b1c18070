#pragma once

#include <memory>
#include <string>
#include <vector>

#include "db/create_table_dialog.h"
#include "base/text.h"

namespace ferrox {

class TDBDictionary;
class TTableCreateHelper;
class TTableCreator;
struct TTableInfo;

/// Shows a table to be created in the create-table dialog, which creates it on OK.
class TCreateTableCommand {
 public:
  /// Without a dialog the window's registered create-table dialog is made.
  explicit TCreateTableCommand(std::unique_ptr<TCreateTableDialog> dialog = nullptr);
  ~TCreateTableCommand();

  void SetDictionary(TDBDictionary* dictionary) { dictionary_ = dictionary; }
  void SetTableCreator(TTableCreator* creator) { creator_ = creator; }
  void SetCreateHelper(TTableCreateHelper* helper) { helper_ = helper; }

  /// Loads the description into the dialog and shows it; true when the table was created.
  bool ExecuteWithTableInfo(const TTableInfo& info);
  /// Shows the helper's schema, table and columns (its mapped column types, else its bare
  /// column names with the default type); true when the table was created.
  bool ExecuteWithFieldTypes();
  /// The table name in the dialog.
  std::string GetTableName() const { return dialog_->GetTableName(); }
  TCreateTableDialog& Dialog() const { return *dialog_; }

  /// Column=default type for bare column names: an empty name becomes "Field_" + its position
  /// (from 0); a repeated name gets "_2", "_3", ... until unused.
  static TNameValueList FieldTypesFromNames(const std::vector<std::string>& names,
                                            const std::string& defaultType);

 private:
  void PrepareDialog();

  std::unique_ptr<TCreateTableDialog> dialog_;
  TDBDictionary* dictionary_ = nullptr;
  TTableCreator* creator_ = nullptr;
  TTableCreateHelper* helper_ = nullptr;
  TNameValueList fieldTypes_;
};

}  // namespace ferrox
