#pragma once

#include <string>
#include <string_view>

#include "db/db_dictionary.h"

namespace ferrox {

/// The MySQL dictionary: plain INFORMATION_SCHEMA queries whose schema and table names are
/// escaped literals. MariaDB's answers are turned into MySQL's form, so the rest of the program
/// sees the same defaults and flags from either server.
class TMysqlDBDictionary : public TUniDBDictionary {
 public:
  std::vector<std::string> GetDatabases() override;
  /// The database the connection was opened on.
  std::string GetCurrentDatabase() const override;
  /// Base tables (MariaDB's system-versioned tables included), in row order.
  std::vector<std::string> GetTableNames(const std::string& schema) override;
  /// Column = full COLUMN_TYPE in lower case ("int(10) unsigned", "enum('a','bc')").
  TNameValueList GetDBFieldTypes(const std::string& schema, const std::string& table) override;
  std::unique_ptr<TTableInfo> GetTableInfo(const std::string& schema,
                                           const std::string& table) override;
  /// Virtual and stored generated columns (MySQL's EXTRA "VIRTUAL GENERATED", MariaDB's also
  /// "PERSISTENT GENERATED"), not MySQL's expression defaults ("DEFAULT_GENERATED").
  std::vector<std::string> GetGeneratedColumns(const std::string& schema,
                                               const std::string& table) override;

  std::vector<TSchemaObject> GetEvents(const std::string& schema) override;
  /// From INFORMATION_SCHEMA.VIEW_TABLE_USAGE where the server has it (MySQL 8.0.13 and later,
  /// recent MariaDB); empty otherwise.
  std::vector<std::pair<std::string, std::string>> GetViewDependencies(
      const std::string& schema) override;
  /// SHOW CREATE VIEW, PROCEDURE, FUNCTION, TRIGGER or EVENT, with the object's sql_mode (and an
  /// event's time zone); a statement the server withholds (no right to read the routine's
  /// body) raises an error saying so.
  TObjectDefinition GetObjectDefinition(const std::string& schema,
                                        const TSchemaObject& object) override;

  /// True when the connection's server is MariaDB.
  bool IsMariaDB() const;
};

/// MySQL's form of an INFORMATION_SCHEMA.COLUMNS COLUMN_DEFAULT value: empty for no default
/// (SQL NULL, and MariaDB's word NULL), the bare text of a string literal (MariaDB quotes and
/// escapes it), CURRENT_TIMESTAMP for MariaDB's current_timestamp() (precision kept); anything
/// else unchanged. Values of a MySQL server pass through except SQL NULL.
std::string MysqlFormOfColumnDefault(std::string_view text, bool isNull, bool mariaDB);

/// Whether an EXTRA text marks an auto-increment column: "auto_increment" is one of its words
/// (MariaDB adds more, as in "auto_increment, INVISIBLE").
bool ExtraMarksAutoIncrement(std::string_view extra);

}  // namespace ferrox
