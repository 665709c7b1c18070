#include "db/db_table_struct.h"

#include "dac/connection.h"
#include "dac/database_error.h"
#include "dac/query.h"
#include "db/db_dictionary.h"
#include "db/db_utils.h"
#include "log/log.h"
#include "platform/error.h"

namespace ferrox {

void TDBTableStruct::SetDictionary(TDBDictionary* dictionary) {
  dictionary_ = dictionary;
  if (dictionary_) SetDBType(NormalizeDBTypeName(dictionary_->GetProviderName()));
}

TDBDictionary& TDBTableStruct::Dict() const {
  if (!dictionary_) throw Error("TDBTableStruct: no database side set");
  return *dictionary_;
}

void TDBTableStruct::FillStruct() {
  auto& log = GetLogger("Global");
  log.Info("TDBTableStruct.FillStruct, DBType: " + DBType);
  DBFieldTypes = Dict().GetDBFieldTypes(Schema, TableName);
  log.Info("TDBTableStruct.FillStruct, GetFieldDBTypes: " + Schema + "." + TableName);
  const std::string statement = Dict().GetSelectSql(Schema, TableName) + " where 1=0";
  FetchFieldNamesAndTypes(statement);
  log.Info("TDBTableStruct.FillStruct, FetchFieldNamesAndTypes: " + statement);
}

void TDBTableStruct::FillStructFromSql(const std::string& statement) {
  FetchFieldNamesAndTypes(statement);
}

void TDBTableStruct::FetchFieldNamesAndTypes(const std::string& statement) {
  AllFieldNames.clear();
  FieldNames.clear();
  FieldTypes.clear();
  TConnection* connection = Dict().Connection();
  if (!connection) throw Error("TDBTableStruct: no connection set");
  TQuery query(*connection);
  // The columns without the rows: a derived table that yields none. A statement that cannot
  // stand in a derived table (SHOW, CALL, several statements) is opened as it is.
  try {
    query.Open("select * from (\n" + statement + "\n) ferrox_columns where 1=0",
               TQueryProtocol::Text);
  } catch (const EDatabaseError&) {
    query.Open(statement, TQueryProtocol::Text);
  }
  for (const auto& field : query.Fields()) {
    AllFieldNames.push_back(field.Name);
    FieldNames.push_back(field.Name);
    FieldTypes[field.Name] = field.DataType;
  }
  query.Close();
}

}  // namespace ferrox
