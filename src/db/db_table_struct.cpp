/*
 * Fills a TTableStruct from one database side. The dictionary bound by SetDictionary gives the
 * database type, the column type texts and the connection. FillStruct or FillStructFromSql then
 * record the result columns' names and field types through StoreFields. LeaveOutGeneratedColumns
 * only trims names already recorded, so it must run after a fill, and a later fill puts the
 * columns back.
 */
#include "db/db_table_struct.h"

#include <algorithm>
#include <vector>

#include "dac/connection.h"
#include "dac/query.h"
#include "db/db_dictionary.h"
#include "db/db_utils.h"
#include "log/log.h"
#include "base/text.h"
#include "platform/error.h"

namespace ferrox {

void TDBTableStruct::SetDictionary(TDBDictionary* dictionary) {
  dictionary_ = dictionary;
  // A null dictionary unbinds the structure but leaves DBType as it was.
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
  // By name, so the invisible columns that "select *" leaves out are among the fields.
  const std::string statement = Dict().GetSelectColumnsSql(Schema, TableName) + " where 1=0";
  // The appended "where 1=0" makes the server return no rows, so only the column descriptions are
  // read.
  FetchFieldNamesAndTypes(statement);
  log.Info("TDBTableStruct.FillStruct, FetchFieldNamesAndTypes: " + statement);
}

void TDBTableStruct::LeaveOutGeneratedColumns() {
  const std::vector<std::string> generated = Dict().GetGeneratedColumns(Schema, TableName);
  const auto isGenerated = [&generated](const std::string& name) {
    return std::any_of(generated.begin(), generated.end(),
                       [&name](const std::string& column) { return SameText(column, name); });
  };
  // Names match ignoring case. FieldTypes keeps the entries of the removed columns.
  std::erase_if(FieldNames, isGenerated);
  std::erase_if(AllFieldNames, isGenerated);
}

void TDBTableStruct::FillStructFromSql(const std::string& statement) {
  TConnection* connection = Dict().Connection();
  if (!connection) throw Error("TDBTableStruct: no connection set");
  // The server only prepares the statement: a query is not run for its columns, so none of
  // its work (or of the functions it calls) is done twice.
  TQuery query(*connection);
  query.Describe(statement);
  StoreFields(query);
}

void TDBTableStruct::FetchFieldNamesAndTypes(const std::string& statement) {
  TConnection* connection = Dict().Connection();
  if (!connection) throw Error("TDBTableStruct: no connection set");
  TQuery query(*connection);
  query.Open(statement, TQueryProtocol::Text);
  StoreFields(query);
  query.Close();
}

void TDBTableStruct::StoreFields(const TQuery& query) {
  // All three are cleared first, so each fill replaces the previous one. A name repeated in the
  // result is listed twice, while FieldTypes keeps the type of its last occurrence.
  AllFieldNames.clear();
  FieldNames.clear();
  FieldTypes.clear();
  for (const auto& field : query.Fields()) {
    AllFieldNames.push_back(field.Name);
    FieldNames.push_back(field.Name);
    FieldTypes[field.Name] = field.DataType;
  }
}

}  // namespace ferrox
