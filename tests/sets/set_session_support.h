#pragma once

#include <string>
#include <vector>

#include "dac/test_database.h"

/// Helpers of the many-table session tests: a source schema of varied tables, session files
/// with logon sections, the program run as a user runs it, and comparisons on the server.
namespace ferrox::testing {

/// A table of the source schema whose name needs quoting (a blank and a comma).
inline const std::string kOddTable = "order items, 2024";

/// Fills db with three tables: "t_keys" (auto-increment key, unique and non-unique indexes,
/// defaults), "t_types" (text, blob, enum, set, unsigned maxima, binary(16), bit(64),
/// datetime(6), nullable columns) and kOddTable.
void CreateSourceTables(TestDatabase& db);

/// "[SourceDB]" and "[TargetDB]" sections logging on to the test server in the given schemas.
std::string LogonSections(const std::string& sourceSchema, const std::string& targetSchema);

/// Runs the built program with the arguments, HOME in a fresh folder; returns its exit status.
/// The log file's text goes to *log when given.
int RunProgram(const std::string& sessionFile, std::string* log = nullptr);

/// Whether both tables hold the same rows: equal counts, and every source row has a target
/// row with the same key whose every column is equal (NULL-safe).
bool SameRows(TConnection& connection, const std::string& sourceSchema,
              const std::string& targetSchema, const std::string& table,
              const std::string& keyColumn);

/// "NON_UNIQUE:col,col" for every index of the table, sorted (names differ between copies).
std::vector<std::string> IndexShapes(TConnection& connection, const std::string& schema,
                                     const std::string& table);

/// "column type default extra" of every column, in order.
std::vector<std::string> ColumnShapes(TConnection& connection, const std::string& schema,
                                      const std::string& table);

/// "table rows checksum" of every base table of the schema, sorted: equal before and after a
/// run when the run changed none of them.
std::vector<std::string> SchemaContents(TConnection& connection, const std::string& schema);

/// The number of rows of schema.table.
long long RowCount(TConnection& connection, const std::string& schema, const std::string& table);

}  // namespace ferrox::testing
