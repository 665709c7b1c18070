#pragma once

#include <string>
#include <vector>

#include "options/data_convert_model.h"

namespace ferrox {

class TDBObjectFactory;

/// The source schema of a table source and the tables (and views) it offers.
class TSourceSchemaOptions : public TDataConvertModel {
 public:
  /// Starts from the source connection's current database when the side is connected.
  explicit TSourceSchemaOptions(TDBObjectFactory* factory = nullptr);

  std::string Schema;
  bool ShowViews = false;
  std::vector<std::string> TableList;

  void SaveToFile(const std::string& fileName, const std::string& section) override;
  void LoadFromFile(const std::string& fileName, const std::string& section) override;
  bool IsSame(const TDataConvertModel& other) const override;
  /// The schema's tables, then its views when ShowViews is set.
  void RefreshTableList();

 private:
  TDBObjectFactory* factory_;
};

/// The source table (with copies of the schema and ShowViews).
class TSourceTableOptions : public TDataConvertModel {
 public:
  std::string Table;
  std::string Schema;
  bool ShowViews = false;

  void SaveToFile(const std::string& fileName, const std::string& section) override;
  void LoadFromFile(const std::string& fileName, const std::string& section) override;
  bool IsSame(const TDataConvertModel& other) const override;
};

/// The SQL text of a query source. Line breaks are kept in the file as "{<br>}".
class TSourceQueryOptions : public TDataConvertModel {
 public:
  std::string Sql;

  void SaveToFile(const std::string& fileName, const std::string& section) override;
  void LoadFromFile(const std::string& fileName, const std::string& section) override;
  bool IsSame(const TDataConvertModel& other) const override;
};

/// The target schema.
class TDestSchemaOptions : public TDataConvertModel {
 public:
  explicit TDestSchemaOptions(TDBObjectFactory* factory = nullptr);

  std::string Schema;

  void SaveToFile(const std::string& fileName, const std::string& section) override;
  void LoadFromFile(const std::string& fileName, const std::string& section) override;
  bool IsSame(const TDataConvertModel& other) const override;
};

/// The target table, how rows are written into it, and the SQL file written instead of it.
class TDestTableOptions : public TDataConvertModel {
 public:
  std::string Schema;
  std::string Table;
  std::string LoadType;  ///< "Append", "Replace", "Update", "Upsert" or "Struct Only"
  std::string UpdateKey;
  std::string SaveToSqlFile;
  std::string SqlToSqlEncoding;

  void SaveToFile(const std::string& fileName, const std::string& section) override;
  void LoadFromFile(const std::string& fileName, const std::string& section) override;
  bool IsSame(const TDataConvertModel& other) const override;
};

/// "{<br>}" for every line break (CR LF, or a lone CR or LF) so a text fits one INI value.
std::string EncodeLineBreaks(const std::string& text);
/// Every "{<br>}" back to CR LF.
std::string DecodeLineBreaks(const std::string& text);

}  // namespace ferrox
