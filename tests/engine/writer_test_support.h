#pragma once

#include <memory>
#include <string>
#include <vector>

#include "dac/connection.h"
#include "dac/query.h"
#include "db/table_struct.h"
#include "engine/data_writer.h"
#include "engine/db_writer.h"

namespace ferrox::testing {

/// A target structure read from a live table: its columns and their field types.
inline std::unique_ptr<TTableStruct> StructOfTable(TConnection& connection,
                                                   const std::string& schema,
                                                   const std::string& table,
                                                   const std::string& mode) {
  auto structure = std::make_unique<TTableStruct>();
  structure->SetDBType("Mysql");
  structure->Schema = schema;
  structure->TableName = table;
  structure->WriteMode = mode;
  TQuery query(connection);
  query.Open("select * from `" + schema + "`.`" + table + "` where 1=0", TQueryProtocol::Text);
  for (const auto& field : query.Fields()) {
    structure->FieldNames.push_back(field.Name);
    structure->FieldTypes[field.Name] = field.DataType;
    // The dictionary gives column type texts; the writer needs to know a FLOAT from a DOUBLE.
    if (field.MysqlType == 4) structure->DBFieldTypes.Set(field.Name, "float");
  }
  return structure;
}

/// Remembers every rejected row.
class RecordingRejectedRowHandler : public TRejectedRowHandler {
 public:
  struct Row {
    long long Number;
    std::vector<std::string> Values;
    std::string Error;
  };
  bool RowRejected(long long rowNumber, const std::vector<std::string>& values,
                   const std::string& error) override {
    Rows.push_back({rowNumber, values, error});
    return false;
  }
  std::vector<Row> Rows;
};

/// A writer whose strategy is named by the test.
class NamedStrategyWriter : public TUniDBWriter {
 public:
  explicit NamedStrategyWriter(std::string name) : name_(std::move(name)) {}
  void ChooseStrategy() override { strategyName_ = name_; }

 private:
  std::string name_;
};

/// Writes one row of texts as the row converter does.
inline void WriteRow(TDataWriter& writer, long long sourceRow,
                     const std::vector<std::string>& values) {
  writer.SetSourceRowNumber(sourceRow);
  writer.BeginRecord();
  for (size_t i = 0; i < values.size(); ++i) writer.SetValue(static_cast<int>(i), values[i]);
  writer.Write();
}

}  // namespace ferrox::testing
