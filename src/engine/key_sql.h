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

/// A key as SQL orders and bounds it, the same way on every server whatever the collations:
/// a text column by the bytes of its value in UTF-8 (a binary and a case-insensitive collation
/// would order 'B' and 'a' differently), any other column by itself, so its index serves.
/// Its bounds are the values of the expressions, so a text key's bounds are bytes (X'..').
struct TKeySql {
  std::vector<std::string> Names;
  std::vector<std::string> Expressions;
  /// Per column: its bounds are the bytes of text, shown as text in messages.
  std::vector<bool> Text;
  bool Empty() const { return Names.empty(); }
};

/// The key of those columns, described by fields (one per name, in order).
TKeySql MakeKeySql(const std::vector<std::string>& names, const std::vector<TFieldDef>& fields);

/// "`a`" for one column, "(`a`,`b`)" for several: the key as messages name it.
std::string KeyTuple(const std::vector<std::string>& names);
/// "key op literal(s)": a row-value comparison in key order for composite keys.
std::string KeyCompare(const TKeySql& key, const std::string& op,
                       const std::vector<std::string>& literals);
/// "a,b" or "a DESC,b DESC": the key's order.
std::string KeyOrder(const TKeySql& key, bool descending = false);
/// The key's expressions as a select list, whose values are the key's bounds.
std::string KeySelect(const TKeySql& key);
/// A bound for messages: "5", "'abc'" or "(5, 'abc')".
std::string KeyValueText(const TKeySql& key, const std::vector<std::string>& literals);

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
