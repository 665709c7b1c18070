#pragma once

#include <memory>
#include <string>

#include "db/create_table_dialog.h"
#include "db/db_side_parts.h"

namespace ferrox {

class TCreateTableCommand;
class TSourceOptions;
class TTableCreateHelper;
class TTableCreator;
class TUniSqlExecutor;
struct TTableInfo;

/// Creates the target table of a copy through the create-table dialog: a source table's
/// description mapped onto the target, or a query's columns with the target's column types.
/// Between MySQL and MariaDB servers the table is made from the source table's own definition,
/// as a run makes a missing target table, under the schema and name chosen in the dialog.
class TDestTableCreator {
 public:
  /// Both sides are not owned; without a dialog the window's registered dialog is made.
  TDestTableCreator(const TDBSideParts& source, const TDBSideParts& target,
                    std::unique_ptr<TCreateTableDialog> dialog = nullptr);
  ~TDestTableCreator();

  /// The source side of the copy; not owned.
  void SetSourceOptions(TSourceOptions* options) { sourceOptions_ = options; }
  /// Where the table is to be created.
  void SetTarget(const std::string& schema, const std::string& table);
  /// Shows the dialog; true when the table was created.
  bool Execute();
  /// The name the user finally gave the table.
  std::string GetTableName() const;

 private:
  /// The creator writes the source table's own definition for the name the dialog ends with.
  void UseSourceDefinition(const std::string& schema, const std::string& table);

  TDBSideParts source_;
  TDBSideParts target_;
  std::unique_ptr<TTableCreator> creator_;
  std::unique_ptr<TTableCreateHelper> helper_;
  std::unique_ptr<TCreateTableCommand> command_;
  std::unique_ptr<TTableInfo> tableInfo_;
  TSourceOptions* sourceOptions_ = nullptr;
  std::string targetSchema_;
  std::string targetTable_;
};

}  // namespace ferrox
