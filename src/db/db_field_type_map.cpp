/*
 * Converts column type texts from one database kind to another. The constructor creates empty
 * tables for eight kinds and fills only the mysql pair. SetSourceDBType and SetDestDBType point at
 * one kind's ToNeutral and FromNeutral tables, so call them before converting. ConvertTypes then
 * either applies a same-kind rewrite, or maps each type to a neutral type through the source table
 * and back out through the destination table, falling back to "other", keeping the size suffix and
 * applying length rules.
 */
#include "db/db_field_type_map.h"

#include <algorithm>
#include <cctype>

#include "db/db_utils.h"
#include "log/log.h"
#include "base/text.h"

namespace ferrox {

namespace {

/// MySQL's largest varchar in characters of utf8mb4 that still fits a row; longer becomes text.
constexpr long long kMysqlMaxVarcharLength = 21845;

void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
  // An empty search text would be found again at the same position forever.
  if (from.empty()) return;
  for (size_t pos = text.find(from); pos != std::string::npos; pos = text.find(from, pos)) {
    text.replace(pos, from.size(), to);
    // Searching resumes after the inserted text, so a replacement that contains the searched text
    // is not rescanned.
    pos += to.size();
  }
}

bool IsDigits(const std::string& text) {
  // Empty text is not digits, so a length written "()" counts as non-numeric.
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); });
}

bool StartsWith(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

TDBFieldTypeMap::TDBFieldTypeMap() {
  // Every kind gets an entry, even with empty tables, so KindKey accepts all eight; a kind without
  // entries maps every type to "other", then tries the destination's "other".
  for (const char* kind :
       {"access", "mssql", "oracle", "mysql", "db2", "postgres", "sqlite", "dbf"})
    tables_[kind];
  tables_["mysql"].ToNeutral = {
      {"bigint", "bigint"},     {"binary", "raw"},
      {"bit", "bit"},           {"blob", "blob"},
      {"bool", "bit"},          {"boolean", "bit"},
      {"char", "nchar"},        {"date", "date"},
      {"datetime", "datetime"}, {"decimal", "decimal"},
      {"double", "double"},     {"enum", "nvarchar"},
      {"float", "float"},       {"int", "int"},
      {"longblob", "blob"},     {"longtext", "nclob"},
      {"mediumblob", "blob"},   {"mediumint", "int"},
      {"mediumtext", "nclob"},  {"numeric", "numeric"},
      {"real", "real"},         {"set", "int"},
      {"smallint", "int"},      {"text", "nclob"},
      {"time", "time"},         {"timestamp", "timestamp"},
      {"tinyblob", "blob"},     {"tinyint", "int"},
      {"tinytext", "nclob"},    {"varbinary", "raw"},
      {"varchar", "nvarchar"},  {"year", "int"},
  };
  tables_["mysql"].FromNeutral = {
      {"char", "char"},         {"nchar", "char"},
      {"varchar", "varchar"},   {"nvarchar", "nvarchar"},
      {"blob", "longblob"},     {"clob", "longtext"},
      {"nclob", "longtext"},    {"raw", "binary"},
      {"bigint", "bigint"},     {"int", "int"},
      {"bit", "boolean"},       {"xml", "longtext"},
      {"date", "date"},         {"time", "time"},
      {"datetime", "datetime"}, {"timestamp", "timestamp"},
      {"real", "real"},         {"double", "double"},
      {"decimal", "decimal"},   {"float", "float"},
      {"numeric", "numeric"},   {"money", "decimal"},
      {"other", "varchar"},
  };
}

std::string TDBFieldTypeMap::KindKey(const std::string& kind) const {
  const std::string key = LowerCase(NormalizeDBTypeName(Trim(kind)));
  return tables_.count(key) != 0 ? key : "";
}

void TDBFieldTypeMap::SetSourceDBType(const std::string& kind) {
  const std::string key = KindKey(kind);
  if (key.empty()) return;
  sourceKind_ = key;
  // Points into tables_, which is not changed after construction, so the pointer stays valid.
  sourceTable_ = &tables_.at(key).ToNeutral;
}

void TDBFieldTypeMap::SetDestDBType(const std::string& kind) {
  const std::string key = KindKey(kind);
  if (key.empty()) return;
  destKind_ = key;
  destTable_ = &tables_.at(key).FromNeutral;
}

TNameValueList TDBFieldTypeMap::ConvertTypes(const TNameValueList& types) const {
  // Kinds are compared in their normalised form, so "MySQL" and "Mysql" are the same kind and
  // a same-kind copy never goes through the lossy neutral vocabulary.
  const bool sameKind = !sourceKind_.empty() && sourceKind_ == destKind_;
  TNameValueList converted;
  for (const auto& [column, type] : types.Items())
    converted.Set(column, sameKind ? ConvertSameKind(type) : ConvertType(type));
  return converted;
}

std::string TDBFieldTypeMap::ConvertSameKind(const std::string& type) const {
  std::string result = type;
  if (destKind_ == "mysql") {
    // An enum or set with its member list stays as it is. An enum known only by its width,
    // "enum(<longest value>)", becomes a varchar of that length. Only the leading word is
    // replaced: a set may hold the value 'enum'.
    const std::string trimmed = Trim(result);
    // "enum(12)" becomes "varchar(12)"; "enum('a','b')" has a quote and stays unchanged.
    if (StartsWith(LowerCase(trimmed), "enum") && trimmed.find('\'') == std::string::npos)
      result = "varchar" + trimmed.substr(4);
  } else if (destKind_ == "oracle") {
    // An empty precision and scale, "number(,)", is dropped to the bare type.
    ReplaceAll(result, "number(,)", "number");
  } else if (destKind_ == "postgres") {
    ReplaceAll(result, "numeric(,)", "numeric");
    ReplaceAll(result, "character varying()", "character varying(255)");
    if (Trim(result) == "character") result = "character(255)";
  }
  return result;
}

std::string TDBFieldTypeMap::ConvertType(const std::string& type) const {
  const std::string lowered = LowerCase(Trim(type));
  std::string base = lowered;
  std::string size;
  // A "(max)" type is looked up whole, with no size split off; under mysql tables "varchar(max)"
  // is unknown, becomes "other", then "varchar", then "varchar(255)" below.
  if (lowered.find("(max)") == std::string::npos) {
    const size_t open = lowered.find('(');
    if (open != std::string::npos) {
      base = lowered.substr(0, open);
      size = lowered.substr(open);
    }
  }

  // "other" when no source kind is set or the base type is not in its table.
  std::string neutral = "other";
  if (sourceTable_) {
    const auto found = sourceTable_->find(base);
    if (found != sourceTable_->end()) neutral = found->second;
  }

  // Without a destination table the source's base type is kept as it is.
  std::string target = base;
  if (destTable_) {
    auto found = destTable_->find(neutral);
    if (found == destTable_->end()) found = destTable_->find("other");
    if (found != destTable_->end()) target = found->second;
  }
  // "(,)" means no precision or scale, and a zero length becomes 255.
  if (size == "(,)") size.clear();
  if (size == "(0)") size = "(255)";
  std::string result = Trim(target + size);

  // Length rules on the target's type.
  const size_t open = result.find('(');
  const std::string resultBase = open == std::string::npos ? result : result.substr(0, open);
  const bool characterType = resultBase == "varchar" || resultBase == "varchar2" ||
                             resultBase == "nvarchar" || resultBase == "nvarchar2" ||
                             resultBase == "char" || resultBase == "nchar";
  // Character types that arrive without any length get 255.
  if (characterType && open == std::string::npos) {
    result += "(255)";
  } else if (resultBase == "varchar" || resultBase == "nvarchar") {
    const size_t close = result.find(')', open);
    const std::string length =
        result.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1);
    // A non-numeric length such as "(n)" is replaced by 255; "max" is kept.
    if (!IsDigits(length) && LowerCase(length) != "max") {
      result = resultBase + "(255)";
    } else if (destKind_ == "mysql" && IsDigits(length) &&
               (length.size() > 6 || std::stoll(length) > kMysqlMaxVarcharLength)) {
      result = "text";
    }
  }
  // Every conversion is logged with both kinds, the input type and the result.
  GetLogger("Global").Info("TDBFieldTypeMap.ConvertType: " + sourceKind_ + " " + type + " => " +
                           destKind_ + " " + result);
  return result;
}

}  // namespace ferrox
