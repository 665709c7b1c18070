/*
 * Creates the target table through a TCreateTableCommand, which shares a table creator and a
 * create helper owned here. Execute picks the input. For a table source it maps the source
 * dictionary's description onto the target, and when both sides are Mysql-type it gives the
 * creator the source's own CREATE statement. For any other source it passes the source's column
 * field types. Members are declared so that command_ is destroyed before the creator and helper it
 * points to.
 */
#include "db/dest_table_creator.h"

#include "base/text.h"
#include "dac/connection.h"
#include "db/create_table_command.h"
#include "db/db_dictionary.h"
#include "db/db_utils.h"
#include "db/mysql_table_cloner.h"
#include "db/sql_executor.h"
#include "db/table_create_helper.h"
#include "db/table_creator.h"
#include "db/table_info_mapper.h"
#include "db/table_struct.h"
#include "log/log.h"
#include "options/source_options.h"
#include "options/table_source_options.h"

namespace ferrox {
namespace {

bool IsMysqlKind(const std::string& kind) {
  // The name is normalised first, so "MySQL", "mysql" or any name containing "mysql" counts.
  return LowerCase(NormalizeDBTypeName(kind)) == "mysql";
}

}  // namespace

TDestTableCreator::TDestTableCreator(const TDBSideParts& source, const TDBSideParts& target,
                                     std::unique_ptr<TCreateTableDialog> dialog)
    : source_(source),
      target_(target),
      creator_(NewTableCreator(target.DBType)),
      helper_(std::make_unique<TTableCreateHelper>()),
      command_(std::make_unique<TCreateTableCommand>(std::move(dialog))) {
  // The creator is chosen by the target's type and writes through the target's executor. The
  // command reads the target's dictionary.
  creator_->SetExecutor(target.Executor);
  command_->SetDictionary(target.Dictionary);
  command_->SetTableCreator(creator_.get());
  command_->SetCreateHelper(helper_.get());
}

TDestTableCreator::~TDestTableCreator() = default;

void TDestTableCreator::SetTarget(const std::string& schema, const std::string& table) {
  targetSchema_ = schema;
  targetTable_ = table;
}

bool TDestTableCreator::Execute() {
  if (!sourceOptions_) throw Error("TDestTableCreator: no source options");
  if (auto* table = dynamic_cast<TTableSourceOptions*>(sourceOptions_)) {
    TTableInfoMapper mapper(*source_.Dictionary);
    tableInfo_ = mapper.Map(source_.DBType, table->Schema(), targetTable_, targetSchema_,
                            target_.DBType, table->TableName());
    if (IsMysqlKind(source_.DBType) && IsMysqlKind(target_.DBType))
      UseSourceDefinition(table->Schema(), table->TableName());
    return command_->ExecuteWithTableInfo(*tableInfo_);
  }
  helper_->TargetSchema = targetSchema_;
  helper_->TargetTable = targetTable_;
  // The columns are refreshed and the struct rebuilt before their type names are read. The helper
  // then translates those names for the target type.
  sourceOptions_->RefreshColumns();
  sourceOptions_->BuildTableStruct();
  helper_->SetFieldTypes(sourceOptions_->TableStruct->GetFieldTypeNames(), target_.DBType);
  return command_->ExecuteWithFieldTypes();
}

void TDestTableCreator::UseSourceDefinition(const std::string& schema, const std::string& table) {
  // The table a run creates for a missing target ("To Be Created") is the source's own
  // definition; "New Table" makes the same one under the schema and name the user chooses.
  TConnection& source = *source_.Connection;
  TConnection& target = *target_.Connection;
  // The connections are captured by reference, since the sides outlive this object. The source
  // names are captured by value, because the callback runs later with the schema and name the
  // dialog ends with.
  creator_->SetTableSqlSource(
      [&source, &target, schema, table](const std::string& toSchema, const std::string& toTable) {
        TMysqlTableCloner cloner(source, &target);
        cloner.Prepare(schema, table, toSchema, toTable);
        // Each cloner note, such as a replaced collation or engine, is logged as a warning.
        for (const std::string& note : cloner.Notes())
          GetLogger("cmdline").Log(TLogLevel::Warn, note);
        return TGivenTableSql{cloner.CreateSql(), cloner.IndexSqls()};
      });
}

std::string TDestTableCreator::GetTableName() const { return command_->GetTableName(); }

}  // namespace ferrox
