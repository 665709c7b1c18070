/*
 * Stateless helpers for the database layers: they map between spellings of database type names,
 * classify field types and marker texts, and build time-based text for file names and progress.
 * Only ExpandDateMacros reads the clock.
 */
#include "db/db_utils.h"

#include <cstdio>
#include <ctime>

#include "base/text.h"

namespace ferrox {
namespace {

std::string TwoDigits(int value) {
  char text[16];
  // "%.2d" pads to at least two digits: 7 -> "07", while 123 stays "123".
  std::snprintf(text, sizeof text, "%.2d", value);
  return text;
}

std::string ReplaceIgnoringCase(const std::string& text, const std::string& pattern,
                                const std::string& replacement) {
  std::string result;
  // The search runs on lowered copies, but the kept parts are copied from the original text, so
  // they keep their case. Example: text "A#MM#b", pattern "#mm#", replacement "05" gives "A05b".
  const std::string lowerText = LowerCase(text);
  const std::string lowerPattern = LowerCase(pattern);
  std::size_t start = 0;
  for (auto at = lowerText.find(lowerPattern); at != std::string::npos;
       at = lowerText.find(lowerPattern, start)) {
    result += text.substr(start, at - start) + replacement;
    start = at + pattern.size();
  }
  return result + text.substr(start);
}

}  // namespace

std::string NormalizeDBTypeName(const std::string& name) {
  static const std::pair<const char*, const char*> kTypes[] = {{"postgres", "Postgres"},
                                                               {"sql server", "MsSql"},
                                                               {"mysql", "Mysql"},
                                                               {"sqlite", "Sqlite"},
                                                               {"dbf", "DBF"}};
  const std::string lower = LowerCase(name);
  // The first contained pattern wins, so order settles overlaps: "Microsoft SQL Server" ->
  // "MsSql", "PostgreSQL" -> "Postgres", "MySQL" -> "Mysql".
  for (const auto& [pattern, type] : kTypes) {
    if (lower.find(pattern) != std::string::npos) return type;
  }
  // An unknown name comes back exactly as given, in its own case.
  return name;
}

std::string ProviderNameOf(const std::string& typeName) {
  if (typeName == "MsSql") return "SQL Server";
  if (typeName == "Mysql") return "MySQL";
  if (typeName == "Postgres") return "PostgreSQL";
  if (typeName == "Sqlite") return "SQLite";
  return typeName;
}

std::string DBTypeOfShortCode(const std::string& code) {
  if (code == "My") return "Mysql";
  if (code == "Ora") return "Oracle";
  if (code == "PG") return "Postgres";
  if (code == "Sql") return "MsSql";
  if (code == "Mdb") return "Access";
  return code;
}

std::string DBClassName(const std::string& typeName, const std::string& suffix) {
  const std::string type = NormalizeDBTypeName(typeName);
  // Example: ("MySQL", "Dictionary") -> "UMysqlDictionary.TMysqlDictionary".
  return "U" + type + suffix + ".T" + type + suffix;
}

bool IsBinaryBlobType(TFieldType type) {
  using enum TFieldType;
  return type == ftVarBytes || type == ftBlob || type == ftGraphic || type == ftOraBlob;
}

bool IsTextBlobType(TFieldType type) {
  using enum TFieldType;
  return type == ftMemo || type == ftFmtMemo || type == ftOraClob || type == ftWideMemo;
}

bool IsBlobType(TFieldType type) { return IsBinaryBlobType(type) || IsTextBlobType(type); }

bool IsDateTimeType(TFieldType type) {
  using enum TFieldType;
  return type == ftDate || type == ftTime || type == ftDateTime || type == ftTimeStamp ||
         type == ftTimeStampOffset;
}

bool IsNumericType(TFieldType type) {
  using enum TFieldType;
  return type == ftSmallint || type == ftInteger || type == ftWord || type == ftFloat ||
         type == ftCurrency || type == ftBCD || type == ftAutoInc || type == ftLargeint ||
         type == ftShortint;
}

bool IsVarcharWithLength(const std::string& typeText) {
  // The test is plain containment and case-sensitive: "nvarchar(50)" matches, but "VARCHAR(50)"
  // and a bare "varchar" do not.
  return typeText.find("varchar") != std::string::npos && typeText.find('(') != std::string::npos &&
         typeText.find(')') != std::string::npos;
}

bool IsNullText(const std::string& text) { return text == "null" || text == "(null)"; }

bool IsEmptyMarker(const std::string& text) {
  return text.empty() || text == "-" || text == "--" || SameText(text, "N/A");
}

std::string ExpandDateMacros(const std::string& fileName) {
  // A name without '#' returns before the clock is read.
  if (fileName.find('#') == std::string::npos) return fileName;
  std::time_t now = std::time(nullptr);
  std::tm local{};
  // localtime_r is the POSIX reentrant form; it fills local instead of a shared static buffer.
  localtime_r(&now, &local);
  // tm_year counts from 1900 and tm_mon from 0, hence the +1900 and the +1. Every field except the
  // year gets two digits.
  std::string result =
      ReplaceIgnoringCase(fileName, "#yyyy#", std::to_string(local.tm_year + 1900));
  result = ReplaceIgnoringCase(result, "#mm#", TwoDigits(local.tm_mon + 1));
  result = ReplaceIgnoringCase(result, "#dd#", TwoDigits(local.tm_mday));
  result = ReplaceIgnoringCase(result, "#hh#", TwoDigits(local.tm_hour));
  result = ReplaceIgnoringCase(result, "#mi#", TwoDigits(local.tm_min));
  return ReplaceIgnoringCase(result, "#ss#", TwoDigits(local.tm_sec));
}

std::string FormatElapsed(long long milliseconds) {
  // Adding 500 rounds to the nearest second: 1499 ms -> 1 s, 1500 ms -> 2 s. 3661499 ms -> 3661 s
  // -> "01:01:01". Hours above 99 print with more digits.
  long long seconds = (milliseconds + 500) / 1000;
  return TwoDigits(static_cast<int>(seconds / 3600)) + ":" +
         TwoDigits(static_cast<int>(seconds / 60 % 60)) + ":" +
         TwoDigits(static_cast<int>(seconds % 60));
}

long long EstimateRemaining(long long done, long long total, long long elapsed) {
  // Both guards keep the divisions below from dividing by zero.
  if (done == 0 || total == 0) return 0;
  // Scales elapsed by total/done and subtracts the time already spent. Example: done 25 of 100
  // after 10000 ms gives 10000 / 0.25 - 10000 = 30000 ms.
  return static_cast<long long>(static_cast<double>(elapsed) /
                                    (static_cast<double>(done) / static_cast<double>(total)) -
                                static_cast<double>(elapsed));
}

}  // namespace ferrox
