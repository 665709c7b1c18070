#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/rtti_util.h"
#include "base/text.h"

namespace ferrox {

class TConnection;
class TDBHelper;
class TQuery;

/// What a table holds, as the dictionary describes it. The name=value lists are keyed by column
/// or index name and keep the server's order; booleans are the texts "-1" and "0".
struct TTableInfo {
  std::string Schema;
  std::string TableName;
  std::vector<std::string> FieldNames;
  TNameValueList FieldTypes;
  TNameValueList NotNulls;
  /// Only the columns of the PRIMARY index, each "-1".
  TNameValueList PrimaryKeys;
  TNameValueList AutoIncrements;
  /// The default in MySQL's form; empty when the column has none.
  TNameValueList DefaultValues;
  /// Index name = its columns joined by ","; the PRIMARY index is not listed.
  TNameValueList Indexes;
  /// Index name = "UNIQUE" or "NON_UNIQUE"; the PRIMARY index is not listed.
  TNameValueList IndexKinds;
};

/// A view, routine, trigger or event of a schema.
struct TSchemaObject {
  /// "VIEW", "PROCEDURE", "FUNCTION", "TRIGGER" or "EVENT".
  std::string Kind;
  std::string Name;
  /// A trigger's table; empty for the other kinds.
  std::string Table;
};

/// How the server creates an object again: its SHOW CREATE statement and the settings the
/// statement was read under.
struct TObjectDefinition {
  std::string Statement;
  std::string SqlMode;
  /// An event's time zone; empty for the other kinds.
  std::string TimeZone;
};

/// One column as the table creator handles it.
struct TFieldInfo {
  std::string FieldName;
  std::string FieldType;
  bool NotNull = false;
  bool PrimaryKey = false;
  bool AutoIncrement = false;
  std::string DefaultValue;
};

/// The server's own schemas (mysql, sys, information_schema, performance_schema, any letter
/// case): never a default the user did not choose.
bool IsSystemSchema(const std::string& schema);

/// Answers what a database holds (schemas, tables, views, columns, indexes) and builds the simple
/// statements the browsing views need. One per database side, bound to that side's connection
/// (not owned); owns the database helper of the connection's kind. The generic answers read the
/// standard INFORMATION_SCHEMA views.
class TDBDictionary : public TObject {
 public:
  TDBDictionary();
  ~TDBDictionary() override;

  /// The schema last chosen in the main window's object tree; empty until then.
  std::string SelectedSchema;

  /// The schema a list of this side starts on: the one chosen in the main window's tree, else
  /// the connection's database unless it is a system schema, else the first other schema in
  /// name order (the connection's database when there is none).
  std::string DefaultSchema();

  /// Stores the connection and creates the helper of its provider ("MySQL" ->
  /// "UMysqlDBHelper.TMysqlDBHelper" from the class registry).
  void SetConnection(TConnection* connection, const std::string& providerName = "MySQL");
  TConnection* Connection() const { return connection_; }
  TDBHelper& Helper() const;

  // Virtual operations, in the order the dictionary family overrides them.
  /// Adds the indexes of the table: kinds in IndexKinds, columns in Indexes (PRIMARY included).
  virtual void GetIndexes(const std::string& schema, const std::string& table, TTableInfo& info);
  /// Further details a database kind adds to a table description; nothing by default.
  virtual void GetTableDetails(const std::string& schema, const std::string& table,
                               TTableInfo& info) {}
  virtual std::string NormalizeName(const std::string& name) const { return name; }
  virtual std::string GetConnectionName() const = 0;
  virtual std::vector<std::string> GetDatabases() = 0;
  virtual std::string GetCurrentDatabase() const = 0;
  virtual std::vector<std::string> GetTableNames(const std::string& schema) = 0;
  virtual std::vector<std::string> GetViewNames(const std::string& schema) = 0;
  /// Column = database column type text.
  virtual TNameValueList GetDBFieldTypes(const std::string& schema, const std::string& table);
  virtual std::unique_ptr<TTableInfo> GetTableInfo(const std::string& schema,
                                                   const std::string& table);
  /// The column of every unique index that has exactly one column, in index order.
  virtual std::vector<std::string> GetUniqueKeyColumns(const std::string& schema,
                                                       const std::string& table);
  virtual std::string GetDropTableSql(const std::string& schema, const std::string& table);
  /// The columns whose values the server computes (generated columns): no statement may write
  /// them. None by default.
  virtual std::vector<std::string> GetGeneratedColumns(const std::string& schema,
                                                       const std::string& table) {
    return {};
  }

  /// The schema's procedures and functions, in name order.
  virtual std::vector<TSchemaObject> GetRoutines(const std::string& schema);
  /// The schema's triggers, by table and in the order they fire.
  virtual std::vector<TSchemaObject> GetTriggers(const std::string& schema);
  /// The schema's events; none where the database has no events.
  virtual std::vector<TSchemaObject> GetEvents(const std::string& schema) { return {}; }
  /// (view, view it reads) for every view of the schema that reads another view of it; empty
  /// when the server does not say (the caller then finds the order by trying).
  virtual std::vector<std::pair<std::string, std::string>> GetViewDependencies(
      const std::string& schema) {
    return {};
  }
  /// The object's statement as the server would create it again; raises an error where the
  /// database cannot tell or the user may not read it.
  virtual TObjectDefinition GetObjectDefinition(const std::string& schema,
                                                const TSchemaObject& object);

  /// The connection's provider name ("MySQL").
  std::string GetProviderName() const { return providerName_; }
  /// False for file databases without schemas (Access, SQLite, DBF).
  bool HasSchemas() const;
  std::string GetDatabaseName() const;
  std::string GetQualifiedName(const std::string& schema, const std::string& table) const;
  std::string GetSelectSql(const std::string& schema, const std::string& table) const;
  std::string GetCountSql(const std::string& schema, const std::string& table) const;
  /// Every column name of a table in its order, invisible columns included; on any failure the
  /// names read so far (usually none).
  std::vector<std::string> GetFieldNames(const std::string& schema, const std::string& table);
  /// "select " + every column of the table by name + " from " + the qualified name, so the
  /// invisible columns are read as well; GetSelectSql when the table has no known columns.
  std::string GetSelectColumnsSql(const std::string& schema, const std::string& table);
  bool CanCountRecords(const std::string& statement) const;

 protected:
  TConnection& Conn() const;
  /// The text as a single-quoted SQL literal, escaped by the connection, so a schema or table
  /// name cannot end the literal it is written into.
  std::string Literal(const std::string& text) const;
  /// Runs a metadata statement and calls row for every row; failures propagate.
  void ForEachRow(const std::string& sql, const std::function<void(const TQuery&)>& row);
  /// The type text of the generic rules: decimal and numeric with precision and scale, the
  /// variable-length character and binary types with their length ("-1" written "MAX").
  static std::string GenericTypeText(const std::string& dataType, const std::string& length,
                                     const std::string& precision, const std::string& scale);

 private:
  TConnection* connection_ = nullptr;
  std::string providerName_;
  std::unique_ptr<TDBHelper> helper_;
};

/// The dictionary layer of the data-access pack: tables and views listed by table type, and the
/// connection described by its logon data.
class TUniDBDictionary : public TDBDictionary {
 public:
  /// user@server:port:database, parts left out when empty.
  std::string GetConnectionName() const override;
  std::vector<std::string> GetTableNames(const std::string& schema) override;
  std::vector<std::string> GetViewNames(const std::string& schema) override;

 protected:
  /// Names of the schema's tables whose TABLE_TYPE is one of the types, in row order.
  std::vector<std::string> GetTableNamesOfTypes(const std::string& schema,
                                                const std::vector<std::string>& types);
};

}  // namespace ferrox
