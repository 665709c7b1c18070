#pragma once

#include <string>
#include <vector>

#include "base/rtti_util.h"
#include "dac/field_type.h"

namespace ferrox {

/// The name between backquotes, inner backquotes doubled: safe for any text.
std::string QuoteSqlName(const std::string& name);
/// "`schema`.`table`", or "`table`" when the schema is blank.
std::string QualifiedSqlName(const std::string& schema, const std::string& table);

class TConnection;

/// What differs in SQL dialect between database kinds: quoting names and literals, row limits,
/// the ping statement, the upsert form, transactions and commit frequency. The generic answers.
class TDBHelper : public TObject {
 public:
  virtual std::string QuoteName(const std::string& name) const { return name; }
  virtual std::string EscapeString(const std::string& text) const;
  virtual bool UseTransaction() const { return true; }
  virtual int GetCommitCount() const { return 1000; }
  /// INSERT that updates the non-key fields of an existing row; values are prepared texts.
  virtual std::string GetUpsertSql(const std::string& schema, const std::string& table,
                                   const std::vector<std::string>& fieldNames,
                                   const std::vector<std::string>& valueTexts,
                                   const std::string& keyField) const = 0;
  virtual std::string GetParamRef(const std::string& paramName,
                                  const std::string& columnType) const {
    return ":" + paramName;
  }
  virtual std::string GetBlobParamRef(const std::string& paramName,
                                      const std::string& columnType) const {
    return ":" + paramName;
  }
  virtual std::string GetRawDateValue() const { return ""; }
  virtual bool HasStringToDateFunction() const = 0;
  /// The text-to-date function; a helper that claims one but names none raises an error.
  virtual std::string GetStringToDateFunction(TFieldType fieldType) const;
  /// The statement that proves a connection is alive.
  virtual std::string GetTestSql() const { return ""; }
  virtual std::string AddRowLimit(const std::string& statement, long long count) const {
    return statement;
  }
  virtual std::string GetBlobTypeName() const { return "BLOB"; }
  virtual std::string GetClobTypeName() const { return "CLOB"; }
  /// Whether the rows of a statement may be counted before it is read.
  virtual bool CanCountRecords(TConnection* connection, const std::string& statement) const {
    return true;
  }

  /// The quoted table, preceded by the quoted schema and "." when the schema is not blank.
  std::string GetQualifiedName(const std::string& schema, const std::string& table) const;
  /// Every name quoted, joined by "," without blanks.
  std::string QuoteNameList(const std::vector<std::string>& names) const;
};

/// The MySQL dialect.
class TMysqlDBHelper : public TDBHelper {
 public:
  /// A name already enclosed in backquotes is kept; any other name is enclosed in backquotes
  /// with inner backquotes doubled, so no name can change a statement.
  std::string QuoteName(const std::string& name) const override;
  /// Backslashes doubled, quotes written as backslash-quote.
  std::string EscapeString(const std::string& text) const override;
  int GetCommitCount() const override { return 50; }
  std::string GetUpsertSql(const std::string& schema, const std::string& table,
                           const std::vector<std::string>& fieldNames,
                           const std::vector<std::string>& valueTexts,
                           const std::string& keyField) const override;
  bool HasStringToDateFunction() const override { return true; }
  std::string GetStringToDateFunction(TFieldType fieldType) const override { return "str_to_date"; }
  std::string GetTestSql() const override { return "select now()"; }
  std::string AddRowLimit(const std::string& statement, long long count) const override {
    return statement + " limit " + std::to_string(count);
  }
  std::string GetClobTypeName() const override { return "TEXT"; }
  /// False for a statement with a sub-select ("select" twice or more).
  bool CanCountRecords(TConnection* connection, const std::string& statement) const override;
};

}  // namespace ferrox
