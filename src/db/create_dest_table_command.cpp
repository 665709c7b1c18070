#include "db/create_dest_table_command.h"

#include <optional>

#include "base/text.h"
#include "dac/connection.h"
#include "db/db_dictionary.h"
#include "db/db_utils.h"
#include "db/scoped_sql_mode.h"
#include "db/sql_executor.h"
#include "db/table_creator.h"
#include "db/table_info_mapper.h"
#include "log/log.h"

namespace ferrox {

namespace {

TLogger& UserLog() { return GetLogger("cmdline"); }

bool IsMysqlKind(const std::string& kind) {
  return LowerCase(NormalizeDBTypeName(kind)) == "mysql";
}

/// Runs one statement; a failure raises with what was meant, the server's reason and the
/// statement, so the log tells why.
void RunStatement(TSqlExecutor& executor, const std::string& sql, const std::string& what) {
  try {
    executor.Execute(sql);
  } catch (const std::exception& error) {
    throw Error(what + " failed: " + error.what() + "\r\nStatement: " + sql);
  }
}

/// The mode table creation runs in: a zero date the source holds as a default is taken, a
/// backslash in a comment reads as the source's server wrote it, a table that ALTER TABLE
/// rebuilds keeps the zeros of its AUTO_INCREMENT column, and a missing engine is an error.
const char* const kCreateSqlMode = "STRICT_ALL_TABLES,NO_AUTO_VALUE_ON_ZERO,NO_ENGINE_SUBSTITUTION";

bool ForeignKeyNameTaken(TConnection& connection, const std::string& schema,
                         const std::string& name) {
  return connection.QueryScalar(
             "SELECT COUNT(*) FROM INFORMATION_SCHEMA.REFERENTIAL_CONSTRAINTS WHERE "
             "CONSTRAINT_SCHEMA='" +
             connection.EscapeString(schema) + "' AND CONSTRAINT_NAME='" +
             connection.EscapeString(name) + "'") != "0";
}

}  // namespace

TCreateDestTableCommand::TCreateDestTableCommand(TDBDictionary& sourceDictionary,
                                                 TSqlExecutor& targetExecutor,
                                                 std::unique_ptr<TTableCreator> creator,
                                                 TConnection* targetConnection)
    : sourceDictionary_(sourceDictionary),
      executor_(targetExecutor),
      creator_(std::move(creator)),
      targetConnection_(targetConnection) {
  if (!creator_) throw Error("TCreateDestTableCommand: no table creator");
  creator_->SetExecutor(&targetExecutor);
}

TCreateDestTableCommand::~TCreateDestTableCommand() = default;

std::unique_ptr<TCreateDestTableCommand> TCreateDestTableCommand::FromSides(
    const TDBSideParts& source, const TDBSideParts& target) {
  return std::make_unique<TCreateDestTableCommand>(
      *source.Dictionary, *target.Executor, NewTableCreator(target.DBType), target.Connection);
}

std::string TCreateDestTableCommand::CreateFromSource(const std::string& sourceKind,
                                                      const std::string& sourceSchema,
                                                      const std::string& targetTable,
                                                      const std::string& targetSchema,
                                                      const std::string& targetKind,
                                                      const std::string& sourceTable) {
  GetLogger("Global").Debug("TCreateDestTableCommand.CreateFromSource");
  const std::string what = "Creating table " + targetSchema + "." + targetTable;
  indexSqls_.clear();
  tableInfo_.reset();
  if (IsMysqlKind(sourceKind) && IsMysqlKind(targetKind) && sourceDictionary_.Connection()) {
    // Between MySQL and MariaDB the source's own definition says everything the table holds;
    // a description rebuilt from INFORMATION_SCHEMA loses collations, checks, expression
    // defaults, generated columns and index kinds on the way.
    TMysqlTableCloner cloner(*sourceDictionary_.Connection(), targetConnection_);
    cloner.Prepare(sourceSchema, sourceTable, targetSchema, targetTable);
    for (const std::string& note : cloner.Notes()) UserLog().Log(TLogLevel::Warn, note);
    const TScopedSqlMode mode(targetConnection_, kCreateSqlMode);
    RunStatement(executor_, cloner.CreateSql(), what);
    indexSqls_ = cloner.IndexSqls();
    foreignKeys_.insert(foreignKeys_.end(), cloner.ForeignKeys().begin(),
                        cloner.ForeignKeys().end());
    return targetTable;
  }
  TTableInfoMapper mapper(sourceDictionary_);
  tableInfo_ =
      mapper.Map(sourceKind, sourceSchema, targetTable, targetSchema, targetKind, sourceTable);
  creator_->SetTableInfo(tableInfo_.get());
  creator_->BuildSql();
  RunStatement(executor_, creator_->CreateTableSql(), what);
  indexSqls_ = creator_->CreateIndexSqls();
  return tableInfo_->TableName;
}

void TCreateDestTableCommand::CreateIndexes() {
  GetLogger("Global").Debug("TCreateDestTableCommand.CreateIndexes");
  // Each index is tried on its own, so one the target refuses costs only itself.
  int failed = 0;
  std::optional<TScopedSqlMode> mode;
  if (!indexSqls_.empty()) mode.emplace(targetConnection_, kCreateSqlMode);
  for (const std::string& sql : indexSqls_) {
    try {
      RunStatement(executor_, sql, "Adding an index");
    } catch (const Error& error) {
      UserLog().Error(error.what());
      ++failed;
    }
  }
  indexSqls_.clear();
  if (failed > 0) throw Error(std::to_string(failed) + " index(es) could not be created");
}

int TCreateDestTableCommand::AddForeignKeys(const TTargetOf& targetOf) {
  int failed = 0;
  std::optional<TScopedSqlMode> mode;
  if (!foreignKeys_.empty()) mode.emplace(targetConnection_, kCreateSqlMode);
  for (auto key : foreignKeys_) {
    const auto referenced = targetOf(key.ReferencedSchema(), key.Key.ReferencedTable);
    if (!referenced) {
      UserLog().Log(TLogLevel::Warn, "Foreign key " + key.Key.Name + " of " + key.TargetSchema +
                                         "." + key.TargetTable + " is not created: it references " +
                                         key.ReferencedSchema() + "." + key.Key.ReferencedTable +
                                         ", which is not among the copied tables.");
      continue;
    }
    // Foreign key names are unique per schema: a copy beside its source takes its table's name
    // in front of the source's key name.
    if (targetConnection_ &&
        ForeignKeyNameTaken(*targetConnection_, key.TargetSchema, key.Key.Name)) {
      const std::string name = key.TargetTable + "_" + key.Key.Name;
      UserLog().Info("Foreign key " + key.Key.Name + " of " + key.TargetSchema + "." +
                     key.TargetTable + " is named " + name + ": the schema has a key of its name.");
      key.Key.Name = name;
    }
    try {
      RunStatement(executor_, key.Sql(referenced->first, referenced->second),
                   "Adding foreign key " + key.Key.Name);
    } catch (const Error& error) {
      UserLog().Error(error.what());
      ++failed;
    }
  }
  foreignKeys_.clear();
  return failed;
}

std::string TCreateDestTableCommand::CreateFromFieldList(const std::string& schema,
                                                         const std::string& table,
                                                         const std::vector<std::string>& lines) {
  GetLogger("Global").Debug("TCreateDestTableCommand.CreateFromFieldList");
  auto info = std::make_unique<TTableInfo>();
  info->Schema = schema;
  info->TableName = creator_->CleanTableName(table);
  for (const std::string& line : lines) {
    const size_t equals = line.find('=');
    const std::string column =
        creator_->CleanFieldName(equals == std::string::npos ? line : line.substr(0, equals));
    const std::string type = equals == std::string::npos ? "" : line.substr(equals + 1);
    info->FieldNames.push_back(column);
    info->FieldTypes.Set(column, type);
    info->NotNulls.Set(column, "0");
    info->PrimaryKeys.Set(column, "0");
    info->AutoIncrements.Set(column, "0");
  }
  tableInfo_ = std::move(info);
  creator_->SetTableInfo(tableInfo_.get());
  creator_->CreateTable();
  return tableInfo_->TableName;
}

}  // namespace ferrox
