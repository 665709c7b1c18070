#include "db/create_dest_table_command.h"

#include "app/db_object_factory.h"
#include "db/db_dictionary.h"
#include "db/sql_executor.h"
#include "db/table_creator.h"
#include "db/table_info_mapper.h"
#include "log/log.h"

namespace ferrox {

TCreateDestTableCommand::TCreateDestTableCommand(TDBDictionary& sourceDictionary,
                                                 TSqlExecutor& targetExecutor,
                                                 std::unique_ptr<TTableCreator> creator)
    : sourceDictionary_(sourceDictionary), creator_(std::move(creator)) {
  if (!creator_) throw Error("TCreateDestTableCommand: no table creator");
  creator_->SetExecutor(&targetExecutor);
}

TCreateDestTableCommand::~TCreateDestTableCommand() = default;

std::unique_ptr<TCreateDestTableCommand> TCreateDestTableCommand::FromFactories(
    const TDBObjectFactory& source, const TDBObjectFactory& target) {
  return std::make_unique<TCreateDestTableCommand>(source.GetDictionary(), target.GetSqlExecutor(),
                                                   NewTableCreator(target.GetDBType()));
}

std::string TCreateDestTableCommand::CreateFromSource(const std::string& sourceKind,
                                                      const std::string& sourceSchema,
                                                      const std::string& targetTable,
                                                      const std::string& targetSchema,
                                                      const std::string& targetKind,
                                                      const std::string& sourceTable) {
  GetLogger("Global").Debug("TCreateDestTableCommand.CreateFromSource");
  TTableInfoMapper mapper(sourceDictionary_);
  tableInfo_ =
      mapper.Map(sourceKind, sourceSchema, targetTable, targetSchema, targetKind, sourceTable);
  creator_->SetTableInfo(tableInfo_.get());
  creator_->CreateTableOnly();
  return tableInfo_->TableName;
}

void TCreateDestTableCommand::CreateIndexes() {
  GetLogger("Global").Debug("TCreateDestTableCommand.CreateIndexes");
  if (tableInfo_) creator_->CreateIndexes();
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
