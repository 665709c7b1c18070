#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "db/db_side_parts.h"
#include "db/mysql_table_cloner.h"

namespace ferrox {

class TConnection;
class TDBDictionary;
class TSqlExecutor;
class TTableCreator;
struct TTableInfo;

/// Creates a target table during a run, without a dialog: from a source table (its indexes
/// wait until the rows are in) or from a list of columns.
class TCreateDestTableCommand {
 public:
  /// The source side's dictionary, the target's executor and session are not owned. Without the
  /// target's session a copied definition keeps every collation and engine as the source names
  /// it.
  TCreateDestTableCommand(TDBDictionary& sourceDictionary, TSqlExecutor& targetExecutor,
                          std::unique_ptr<TTableCreator> creator,
                          TConnection* targetConnection = nullptr);
  ~TCreateDestTableCommand();

  /// Built from both sides' object factories: the source dictionary, the target's executor and
  /// a table creator of the target's kind.
  static std::unique_ptr<TCreateDestTableCommand> FromSides(const TDBSideParts& source,
                                                            const TDBSideParts& target);

  /// Creates targetSchema.targetTable like the source table, without its indexes; returns the
  /// target table's name. Between MySQL and MariaDB servers the table is the source's own
  /// definition; otherwise the source's description is mapped onto the target's kind. Failures
  /// raise with the server's message and the statement.
  std::string CreateFromSource(const std::string& sourceKind, const std::string& sourceSchema,
                               const std::string& targetTable, const std::string& targetSchema,
                               const std::string& targetKind, const std::string& sourceTable);
  /// Creates the indexes of the table the last CreateFromSource made.
  void CreateIndexes();
  /// Where a source table's rows went: its target schema and table, or nothing when the table
  /// is not among the copied ones.
  using TTargetOf = std::function<std::optional<std::pair<std::string, std::string>>(
      const std::string& schema, const std::string& table)>;
  /// Adds the foreign keys of every table created so far whose referenced table has a target;
  /// the others are logged. Each key is tried on its own; returns the number that failed.
  int AddForeignKeys(const TTargetOf& targetOf);
  /// Creates schema.table (the name cleaned) from lines "column=type" (a line without "=" is a
  /// column of the default type), with its indexes; returns the cleaned table name.
  std::string CreateFromFieldList(const std::string& schema, const std::string& table,
                                  const std::vector<std::string>& lines);

  TTableCreator& Creator() const { return *creator_; }
  /// The description of the last table created; null before.
  const TTableInfo* LastTableInfo() const { return tableInfo_.get(); }

 private:
  TDBDictionary& sourceDictionary_;
  TSqlExecutor& executor_;
  std::unique_ptr<TTableCreator> creator_;
  std::unique_ptr<TTableInfo> tableInfo_;
  TConnection* targetConnection_;
  /// The index statements of the last table copied from its definition.
  std::vector<std::string> indexSqls_;
  std::vector<TMysqlTableCloner::TForeignKeyToAdd> foreignKeys_;
};

}  // namespace ferrox
