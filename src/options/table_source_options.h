#pragma once

#include <memory>
#include <string>
#include <vector>

#include "options/source_options.h"

namespace ferrox {

class TDBHelper;
class TDBObjectFactory;
class TDBTableStruct;
class TSourceQueryOptions;
class TSourceSchemaOptions;
class TSourceTableOptions;
class TUniDBReader;

/// A source table of the source database: its schema, its table and the selected columns,
/// read through a database reader.
class TTableSourceOptions : public TSourceOptions {
 public:
  TTableSourceOptions();
  ~TTableSourceOptions() override;

  std::vector<std::string> SelectedFields;

  void SaveToFile(const std::string& fileName, const std::string& section) override;
  void LoadFromFile(const std::string& fileName, const std::string& section) override;
  bool IsSame(const TDataConvertModel& other) const override;
  std::string Describe() const override;

  void CreateTableStruct() override;
  void CreateDataReader() override;
  /// The reader itself: its statement already lists the selected columns.
  TDataReader* GetDataReader() override;
  void PrepareReaderForPreview() override;
  void PrepareReader() override;
  void BuildTableStruct() override;
  std::string GetSourceDescription() const override;
  std::string GetItemName() const override;
  void SetItemName(const std::string& name) override { SetTableName(name); }

  void SetSchema(const std::string& schema);
  void SetTableName(const std::string& table);
  std::string Schema() const;
  std::string TableName() const;
  /// "select " + the quoted selected columns + " from " + the qualified table.
  std::string SelectSql() const;

  TSourceSchemaOptions& SchemaOptions() const { return *schemaOptions_; }
  std::optional<TTableLocation> ReadTable() const override;

 private:
  std::vector<std::string> SelectedColumnNames() const;
  TUniDBReader& Reader() const;

  TDBObjectFactory* factory_;
  std::unique_ptr<TSourceSchemaOptions> schemaOptions_;
  std::unique_ptr<TSourceTableOptions> tableOptions_;
  std::unique_ptr<TDBHelper> helper_;
};

/// The result of an SQL query on the source database.
class TQuerySourceOptions : public TSourceOptions {
 public:
  TQuerySourceOptions();
  ~TQuerySourceOptions() override;

  void SaveToFile(const std::string& fileName, const std::string& section) override;
  void LoadFromFile(const std::string& fileName, const std::string& section) override;
  bool IsSame(const TDataConvertModel& other) const override;
  std::string Describe() const override;

  void CreateTableStruct() override;
  void CreateDataReader() override;
  void PrepareReader() override;
  void BuildTableStruct() override;
  std::string GetSourceDescription() const override;
  std::string GetItemName() const override { return "Data"; }
  void SetItemName(const std::string& name) override {}

  /// The column names only, from the server's description of the query: nothing runs, so a
  /// copy runs the query once, and a query with side effects does them once.
  void RefreshColumns() override;
  /// Reads the preview rows when first asked (a writer that detects formats from them).
  const TSampleRows& SampleRows() override;

  void SetSql(const std::string& sql);
  const std::string& Sql() const;
  /// The query as it runs: its one statement, trimmed, without comments and final ";". Text
  /// holding further statements, or a statement that is no query (DELETE, SHOW, ...), raises an
  /// error naming the query before anything runs.
  std::string RunnableSql() const;

 private:
  TDBObjectFactory* factory_;
  bool sampleRead_ = false;
  std::unique_ptr<TSourceQueryOptions> queryOptions_;
};

}  // namespace ferrox
