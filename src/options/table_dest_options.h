/*
 * Declares the database target options: a TDestOptions built over a schema part, a table part, a
 * table structure and two writers. The class owns these through unique_ptr, while factory_ and
 * currentWriter_ are non-owning pointers. The caller must run CreateWriter before PrepareWriter or
 * Writer give a usable writer.
 */
#pragma once

#include <memory>
#include <string>

#include "options/dest_options.h"

namespace ferrox {

class TDBObjectFactory;
class TDBTableStruct;
class TDestSchemaOptions;
class TDestTableOptions;
class TSqlWriter;
class TUniDBWriter;

/// A target table of the target database, how rows are written into it, or the SQL file that
/// receives the statements instead.
class TTableDestOptions : public TDestOptions {
 public:
  TTableDestOptions();
  ~TTableDestOptions() override;

  void SaveToFile(const std::string& fileName, const std::string& section) override;
  void LoadFromFile(const std::string& fileName, const std::string& section) override;
  bool IsSame(const TDataConvertModel& other) const override;
  /// Rebuilds the target structure from the table and the stored field map.
  void AfterLoad() override;
  std::string Describe() const override;

  void CreateWriter() override;
  void PrepareWriter() override;
  // Null until CreateWriter runs, and then it points at one of the two owned writers.
  TDataWriter* Writer() const override { return currentWriter_; }
  bool TransfersData() const override;
  std::string GetDestDescription() const override;
  std::string GetItemName() const override;
  void AddFieldsFromStruct() override;
  /// Every column of the target table, invisible ones included.
  std::vector<std::string> TargetColumnNames() const override;
  bool IsDateField(const std::string& fieldName) const override;
  std::vector<std::string> OfferedDateFormats() override;
  std::string DetectDateFormat(const std::string& fieldName, size_t column,
                               const std::vector<std::vector<std::string>>& sample) override;

  void SetSchema(const std::string& schema);
  void SetTableName(const std::string& table);
  void SetLoadType(const std::string& loadType);
  std::string Schema() const;
  std::string TableName() const;
  std::string LoadType() const;
  std::string GetUpdateKey() const;
  void SetUpdateKey(const std::string& key);
  std::string GetSaveToSqlFile() const;
  void SetSaveToSqlFile(const std::string& fileName, const std::string& encoding = "");
  std::string GetSqlToSqlEncoding() const;

  // Always valid, since the struct is created in the constructor and never reset.
  TDBTableStruct& TableStruct() const { return *tableStruct_; }
  std::optional<TTableLocation> WriteTable() const override;

 private:
  std::string DestFieldsText() const;
  void ReadDestFields(const std::string& text);

  // Not owned. It is taken from the global store at construction and may be null, which the
  // methods check before use.
  TDBObjectFactory* factory_;
  std::unique_ptr<TDestSchemaOptions> schemaOptions_;
  std::unique_ptr<TDestTableOptions> tableOptions_;
  std::unique_ptr<TDBTableStruct> tableStruct_;
  // Stays null when no target convert factory is registered.
  std::unique_ptr<TUniDBWriter> dbWriter_;
  std::unique_ptr<TSqlWriter> sqlWriter_;
  // Points into dbWriter_ or sqlWriter_ and never owns either. CreateWriter and PrepareWriter set
  // it.
  TDataWriter* currentWriter_ = nullptr;
};

}  // namespace ferrox
