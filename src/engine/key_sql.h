#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "db/db_helper.h"

namespace ferrox {

class TConnection;
struct TFieldDef;

/// A value read from a column, as an SQL literal for a column described by field: binary
/// values as X'..', numbers as checked digits, everything else quoted and escaped. Throws
/// Error when a number column's text is no number.
std::string SqlLiteral(TConnection& connection, const TFieldDef& field, std::string_view value);

/// "`a`" for one column, "(`a`,`b`)" for several: the left side of a key comparison.
std::string KeyTuple(const std::vector<std::string>& names);
/// "tuple op literal(s)": a row-value comparison in key order for composite keys.
std::string KeyCompare(const std::vector<std::string>& names, const std::string& op,
                       const std::vector<std::string>& literals);
/// "`a`,`b`" or "`a` DESC,`b` DESC": the key's order.
std::string KeyOrder(const std::vector<std::string>& names, bool descending = false);

/// The columns of the table's primary key in key order; empty when it has none.
std::vector<std::string> PrimaryKeyColumns(TConnection& connection, const std::string& schema,
                                           const std::string& table);

/// The result columns of a statement as the server describes them, without running it.
std::vector<TFieldDef> DescribeColumns(TConnection& connection, const std::string& sql);

/// The first row of a statement's result, each value as an SQL literal for its column; empty
/// when there is no row.
std::vector<std::string> FirstRowLiterals(TConnection& connection, const std::string& sql);

/// Whether values of the column sort on the server as its literals compare: not for FLOAT and
/// DOUBLE (their text is not exact) nor ENUM and SET (they sort by their position).
bool ComparesExactly(const TFieldDef& field);

}  // namespace ferrox
