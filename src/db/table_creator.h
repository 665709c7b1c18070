#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/rtti_util.h"
#include "db/db_dictionary.h"

namespace ferrox {

class TDBHelper;
class TSqlExecutor;

/// The statements that make a table, written by someone other than the creator.
struct TGivenTableSql {
  std::string CreateTable;
  std::vector<std::string> Indexes;
};

/// Writes the statements for schema.table.
using TTableSqlSource =
    std::function<TGivenTableSql(const std::string& schema, const std::string& table)>;

/// Writes the CREATE TABLE statement and the CREATE INDEX statements of a table description
/// and runs them through a script executor; also cleans and checks the names a user types.
/// The database kind's dialect comes from the virtual operations.
class TTableCreator : public TObject {
 public:
  ~TTableCreator() override;

  /// The executor statements run on; not owned.
  void SetExecutor(TSqlExecutor* executor) { executor_ = executor; }
  /// The description to create; not owned. BuildSql rewrites its not-null flags.
  void SetTableInfo(TTableInfo* tableInfo) { tableInfo_ = tableInfo; }
  TTableInfo* TableInfo() const { return tableInfo_; }

  /// Trimmed, unwanted characters removed or replaced by "_", cut to the maximum length, in the
  /// kind's case ("Order Date (EUR)" -> "order_date_eur" for MySQL).
  std::string CleanTableName(const std::string& name) const;
  std::string CleanFieldName(const std::string& name) const;
  /// Empty when the name is acceptable, else the message to show.
  std::string CheckTableName(const std::string& name) const;
  std::string CheckFieldName(const std::string& name) const;
  std::string CheckIndexName(const std::string& name) const;

  /// Rebuilds the not-null flags, the CREATE TABLE text and the CREATE INDEX texts; with a
  /// statement source, its statements for the description's schema and table name instead.
  void BuildSql();
  /// Statements that copy a table as it is (a MySQL source table's own definition): the
  /// description then gives only the schema and the name, its columns are shown, not used.
  void SetTableSqlSource(TTableSqlSource source) { sqlSource_ = std::move(source); }
  bool HasTableSqlSource() const { return static_cast<bool>(sqlSource_); }
  /// BuildSql, then the table and, when it was created, its indexes. Failures raise.
  bool CreateTable();
  /// BuildSql and the table alone; its indexes wait for CreateIndexes (after the rows).
  bool CreateTableOnly();
  /// Runs the CREATE INDEX texts of the last BuildSql, one statement at a time.
  void CreateIndexes();
  /// The CREATE TABLE text, CR LF, and the CREATE INDEX texts one per line.
  std::string GetFullSql() const;

  const std::string& CreateTableSql() const { return createTableSql_; }
  const std::vector<std::string>& CreateIndexSqls() const { return createIndexSqls_; }
  const std::string& DefaultColumnType() const { return defaultColumnType_; }
  /// The column types offered to the user, in order.
  const std::vector<std::string>& ColumnTypes() const { return columnTypes_; }
  const std::vector<std::string>& LobTypes() const { return lobTypes_; }
  TDBHelper& Helper() const { return *helper_; }

  // Virtual operations, in the order the creators override them.
  virtual void BeforeCreate() {}
  virtual void AfterCreate() {}
  virtual std::unique_ptr<TDBHelper> CreateHelper() const = 0;
  virtual std::string GetQualifiedTableName() const;
  virtual std::string MapColumnType(const std::string& type) const { return type; }
  /// The DEFAULT clause of the current column.
  virtual std::string GetDefaultClause() const = 0;
  virtual std::string GetAutoIncrementClause() const = 0;
  /// What a column that may hold NULL says of it; nothing unless the kind needs it said.
  virtual std::string GetNullClause() const { return ""; }
  virtual std::string GetTableOptions() const { return ""; }
  /// Whether index names need only be unique within their table.
  virtual bool IndexNamesPerTable() const { return true; }
  virtual void InitColumnTypes() = 0;
  virtual void InitLobTypes() = 0;
  virtual int MaxTableNameLength() const { return 255; }
  /// Also the limit of index and constraint names.
  virtual int MaxFieldNameLength() const { return 255; }
  virtual std::string AdjustName(const std::string& name) const { return name; }
  virtual bool SupportsAutoIncrement() const { return false; }
  virtual bool SupportsDefault() const { return true; }
  virtual bool SupportsNotNull() const { return true; }
  virtual bool SupportsIndexes() const { return true; }

 protected:
  TTableCreator();
  /// The construction steps that call the kind's operations; the kind's constructor calls it.
  void Initialize();
  /// The column BuildSql is writing.
  const TFieldInfo& CurrentField() const { return currentField_; }

  std::string defaultColumnType_;
  std::vector<std::string> columnTypes_;
  std::vector<std::string> lobTypes_;

 private:
  std::string CleanName(const std::string& name, int maxLength) const;
  std::string CheckName(const std::string& name, int maxLength, const std::string& label) const;
  void BuildNotNulls();
  void BuildCreateTableSql();
  void BuildCreateIndexSqls();
  TSqlExecutor& Executor() const;

  std::string createTableSql_;
  std::vector<std::string> createIndexSqls_;
  std::vector<std::string> removedChars_;
  std::vector<std::string> removedForbiddenChars_;
  std::vector<std::string> replacedForbiddenChars_;
  std::vector<std::string> replacedChars_;
  TTableInfo* tableInfo_ = nullptr;
  TFieldInfo currentField_;
  TSqlExecutor* executor_ = nullptr;
  std::unique_ptr<TDBHelper> helper_;
  TTableSqlSource sqlSource_;
};

/// The MySQL dialect of table creation. Column types keep what the source column holds; the
/// table's character set is utf8mb4, which holds every character.
class TMysqlTableCreator : public TTableCreator {
 public:
  TMysqlTableCreator();

  std::unique_ptr<TDBHelper> CreateHelper() const override;
  /// By the column's base type: timestamp -> CURRENT_TIMESTAMP, date and datetime -> NOW() (both
  /// with the column's fractional digits), boolean and bit -> the value as written, any other
  /// type -> the value as an escaped string literal.
  std::string GetDefaultClause() const override;
  std::string GetAutoIncrementClause() const override { return " AUTO_INCREMENT"; }
  /// " null" for a timestamp column: without it a server that keeps the old timestamp rules
  /// makes the column NOT NULL and turns NULL into the current time.
  std::string GetNullClause() const override;
  std::string GetTableOptions() const override {
    return " default charset utf8mb4 COLLATE utf8mb4_general_ci";
  }
  void InitColumnTypes() override;
  void InitLobTypes() override;
  int MaxTableNameLength() const override { return 64; }
  int MaxFieldNameLength() const override { return 64; }
  std::string AdjustName(const std::string& name) const override;
  bool SupportsAutoIncrement() const override { return true; }
};

/// A new table creator of the database kind ("Mysql" -> "UMysqlTableCreator.TMysqlTableCreator"
/// from the class registry).
std::unique_ptr<TTableCreator> NewTableCreator(const std::string& dbType);

}  // namespace ferrox
