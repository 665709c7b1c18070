/*
 * Implements TDBWriteExecutor's common helpers and the free functions that carry a source text
 * value to a prepared statement. The executor helpers throw when no connection or SQL creator is
 * set. They keep the bookkeeping of rejected rows and value changes, log a capped number of server
 * warnings, and query INFORMATION_SCHEMA about the target table through TargetTableIs.
 * StatementBudget sizes statements from the server's packet limit. ConvertParamValue turns one
 * column's text into a typed TParamValue, BindParamValue sets it on a statement, and
 * ToPlaceholders rewrites named parameters into positional ones with their columns.
 * IsConnectionLost tells which server errors end a session.
 */
#include "engine/write_strategy.h"

#include <cctype>
#include <charconv>
#include <unordered_map>

#include "base/text.h"
#include "dac/connection.h"
#include "dac/prepared_statement.h"
#include "db/db_helper.h"
#include "db/db_utils.h"
#include "db/sql_creator.h"
#include "db/table_struct.h"
#include "engine/data_writer.h"
#include "log/log.h"
#include "log/log_text.h"
#include "platform/error.h"

namespace ferrox {
namespace {

// The most server warnings one executor logs, counted in warningsLogged_.
constexpr int kWarningsPerItem = 10;

bool IsIdentifierChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
}

bool IsIntegerParamType(TFieldType type) {
  using enum TFieldType;
  return type == ftSmallint || type == ftInteger || type == ftWord || type == ftAutoInc ||
         type == ftShortint || type == ftByte || type == ftLargeint;
}

bool IsFloatParamType(TFieldType type) {
  using enum TFieldType;
  return type == ftFloat || type == ftCurrency || type == ftSingle || type == ftExtended;
}

bool IsExactDecimalType(TFieldType type) {
  return type == TFieldType::ftBCD || type == TFieldType::ftFMTBcd;
}

bool ParseInt64(std::string_view text, int64_t& value) {
  const char* begin = text.data();
  // std::from_chars rejects a leading '+', so it is skipped here: "+42" gives 42. The begin != end
  // check rejects an empty text and a lone "+", and the end check rejects "12a".
  if (!text.empty() && text.front() == '+') ++begin;
  auto [end, error] = std::from_chars(begin, text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size() && begin != end;
}

/// A number text for the database with the locale's separator back to ".".
std::string ToDotDecimal(std::string text) {
  // Every comma is turned into a dot: "3,14" becomes "3.14".
  for (char& c : text) {
    if (c == ',') c = '.';
  }
  return text;
}

void SetText(TParamValue& value, std::string_view text, TParamValue::TKind kind) {
  value.Kind = kind;
  value.Data.assign(text.data(), text.size());
}

}  // namespace

TDBWriteExecutor::~TDBWriteExecutor() = default;

TConnection& TDBWriteExecutor::Connection() const {
  // Each helper below that needs the connection throws this way when none is set.
  if (!connection_) throw Error(ClassName() + ": no connection set");
  return *connection_;
}

TSqlCreator& TDBWriteExecutor::SqlCreator() const {
  if (!sqlCreator_) throw Error(ClassName() + ": no SQL creator set");
  return *sqlCreator_;
}

int TDBWriteExecutor::ColumnCount() const { return SqlCreator().ColumnCount(); }

void TDBWriteExecutor::RejectRow(long long rowNumber, const std::vector<std::string>& values,
                                 const std::string& sql, const std::string& error) {
  // Every rejected row is counted. With a handler, a true answer requests a stop. Without one,
  // only the first statement and error are kept, for RaiseFirstRejected.
  ++rejectedRows_;
  // Each rejected row reaches the run's log through the row-error report already; a server's
  // message may quote the whole value, so only its start is kept here.
  GetLogger("Global").Debug("In " + ClassName() + ", row " + std::to_string(rowNumber) +
                            " rejected: " + CutForLog(error, kLoggedErrorLimit));
  if (rejectedRowHandler_) {
    if (rejectedRowHandler_->RowRejected(rowNumber, values, error)) stopRequested_ = true;
  } else if (firstRejected_.empty()) {
    firstRejected_ = sql + "\r\n" + error;
  }
}

void TDBWriteExecutor::CheckValueFits(int column, std::string_view text) {
  const std::string change = SqlCreator().ValueChange(column, text);
  // An empty change means the value is stored as given.
  if (change.empty()) return;
  if (settings_.AcceptRounding) {
    ++changedValues_;
    return;
  }
  throw Error(change +
              ". The row is not written; accept_rounding=1 (AcceptRounding=1 in the "
              "session) lets such values be stored changed.");
}

void TDBWriteExecutor::RaiseFirstRejected() {
  if (firstRejected_.empty()) return;
  std::string text;
  // The kept text is emptied before the throw, so it is raised once and a later rejection can be
  // kept again.
  text.swap(firstRejected_);
  throw Error(text);
}

void TDBWriteExecutor::LogServerWarnings(const std::string& context, unsigned warningCount,
                                         TConnection& connection) {
  // Returns before taking warningsMutex_ when the server reported no warning.
  if (warningCount == 0) return;
  std::lock_guard<std::mutex> lock(warningsMutex_);
  if (warningsLogged_ >= kWarningsPerItem) return;
  try {
    auto& log = GetLogger("Global");
    for (const auto& warning :
         connection.ShowWarnings(static_cast<unsigned>(kWarningsPerItem - warningsLogged_))) {
      ++warningsLogged_;
      log.Log(TLogLevel::Warn, "In " + context + ", server " + warning.Level + " " +
                                   std::to_string(warning.Code) + ": " + warning.Message);
    }
  } catch (const std::exception& error) {
    GetLogger("Global").Error("In " + context + ", SHOW WARNINGS failed: " + error.what());
    // After a failed SHOW WARNINGS, filling the cap keeps this executor from asking again.
    warningsLogged_ = kWarningsPerItem;
  }
}

std::string TDBWriteExecutor::SkipExistingKeysTail() const {
  const std::string type = NormalizeDBTypeName(SqlCreator().TableStruct()->DBType);
  // Only for a type that normalizes to "Mysql" or is empty, and a table with columns.
  if ((!type.empty() && type != "Mysql") || ColumnCount() == 0) return "";
  // The no-op update leaves an existing row as it is and counts as no affected row. "insert
  // ignore" would skip such rows too, but it also stores a value the column cannot hold
  // changed, with a mere warning.
  const std::string first = SqlCreator().Helper().QuoteName(SqlCreator().Column(0).Name);
  // With a first column id, the tail is " on duplicate key update id=id", the name quoted by the
  // helper.
  return " on duplicate key update " + first + "=" + first;
}

std::string TDBWriteExecutor::TargetTableIs(const std::string& alias) const {
  TConnection& connection = Connection();
  const TTableStruct& structure = *SqlCreator().TableStruct();
  // Schema and table name are escaped by the connection; the table name is trimmed first.
  return alias + "TABLE_SCHEMA = '" +
         connection.EscapeString(connection.SchemaOrCurrent(structure.Schema)) + "' AND " + alias +
         "TABLE_NAME = '" + connection.EscapeString(Trim(structure.TableName)) + "'";
}

bool TDBWriteExecutor::TargetIsTransactional() const {
  return Connection().QueryScalar(
             "SELECT e.TRANSACTIONS FROM INFORMATION_SCHEMA.TABLES t JOIN "
             "INFORMATION_SCHEMA.ENGINES e ON e.ENGINE = t.ENGINE WHERE " +
             TargetTableIs("t.")) == "YES";
}

int TDBWriteExecutor::UniqueKeyCount() const {
  // StrToIntDef gives 0 when the answer is not a number.
  return static_cast<int>(StrToIntDef(
      Connection().QueryScalar("SELECT COUNT(DISTINCT INDEX_NAME) FROM "
                               "INFORMATION_SCHEMA.STATISTICS WHERE NON_UNIQUE = 0 AND " +
                               TargetTableIs()),
      0));
}

bool TDBWriteExecutor::TargetTextIsUtf8mb4() const {
  // Columns without a character set, such as numbers, are not counted; true when no text column
  // uses another set.
  return Connection().QueryScalar(
             "SELECT COUNT(*) FROM INFORMATION_SCHEMA.COLUMNS WHERE CHARACTER_SET_NAME IS NOT "
             "NULL AND CHARACTER_SET_NAME <> 'utf8mb4' AND " +
             TargetTableIs()) == "0";
}

size_t TDBWriteExecutor::StatementBudget() const {
  constexpr uint64_t kProtocolRoom = 1024;
  const uint64_t limit = Connection().MaxAllowedPacket();
  // Leaves 1024 bytes for the protocol: a limit of 67108864 gives 67107840. A limit of 2048 or
  // less is halved, so 1500 gives 750.
  return static_cast<size_t>(limit > 2 * kProtocolRoom ? limit - kProtocolRoom : limit / 2);
}

std::string TDBWriteExecutor::RowTooLargeText(size_t rowBytes) const {
  return "The row needs a statement of " + std::to_string(rowBytes) +
         " bytes, more than the target server's max_allowed_packet of " +
         std::to_string(Connection().MaxAllowedPacket()) + " bytes allows";
}

void TDBWriteExecutor::ConnectionLost(const std::string& sql, const std::string& error) const {
  // The statement itself may be megabytes long; its start is enough to place it.
  constexpr size_t kShownSql = 200;
  // A 5000-byte statement shows its first 200 bytes followed by " ...".
  const std::string shown = sql.size() > kShownSql ? sql.substr(0, kShownSql) + " ..." : sql;
  throw ItemAbortError(shown + "\r\n" + error + "\r\nThe connection to the target is lost.");
}

// The checks run in order: a null marker wins over everything, and binary columns bypass
// InputText, so their bytes are never converted as text.
void ConvertParamValue(TSqlCreator& creator, int column, std::string_view text,
                       const TParamRules& rules, TParamValue& value, std::string* dateTrace) {
  using TKind = TParamValue::TKind;
  const TSqlColumn& info = creator.Column(column);
  const TFieldType type = info.Type;
  // 1. Null markers.
  if (creator.IsNullMarker(column, text)) {
    value.Kind = TKind::Null;
    return;
  }
  // 2. Bytes arrive as hexadecimal text; any other text is stored as its own bytes, and bytes
  // bound for a text column are decoded first.
  if (info.Binary) {
    if (info.HexInput && IsHexText(text)) {
      value.Kind = TKind::Bytes;
      value.Data = DecodeHex(text);
    } else {
      SetText(value, text, TKind::Bytes);
    }
    return;
  }
  text = creator.InputText(column, text);
  if (IsTextBlobType(type)) {
    SetText(value, text, TKind::Text);
    return;
  }
  // 3 and 5. Numbers.
  const bool integer = IsIntegerParamType(type);
  if (integer || IsFloatParamType(type) || IsExactDecimalType(type)) {
    std::string trimmed = Trim(text);
    // With NumberNullMarkers, empty markers become NULL as well; otherwise only blank text does.
    if (rules.NumberNullMarkers ? IsEmptyMarker(trimmed) : trimmed.empty()) {
      value.Kind = TKind::Null;
      return;
    }
    // Only the text inside the parentheses is parsed as the number.
    if (trimmed.find('(') != std::string::npos) trimmed = Trim(TextInParentheses(trimmed));
    const std::string number = ToDotDecimal(creator.ParseNumber(column, trimmed, "DB"));
    if (integer) {
      // A long number goes as text and the server converts it, so no digit is lost.
      if (number.size() > 9) {
        SetText(value, number, TKind::Text);
        return;
      }
      if (!ParseInt64(number, value.Int))
        throw Error("'" + number + "' is not a valid integer value");
      value.Kind = TKind::Int;
    } else if (IsExactDecimalType(type)) {
      // A decimal keeps every digit as text.
      if (!IsPlainNumberText(number)) throw Error("'" + number + "' is not a valid number");
      SetText(value, number, TKind::Text);
    } else {
      std::string fitted;
      // A single-precision value that FitFloatText can fit goes as that text instead of a double.
      if (info.SinglePrecision && FitFloatText(number, fitted)) {
        value.Kind = TKind::Text;
        value.Data = fitted;
        return;
      }
      char* end = nullptr;
      value.Double = std::strtod(number.c_str(), &end);
      // strtod on an empty text leaves end at its start, which equals its end, so emptiness is
      // checked separately.
      if (number.empty() || end != number.c_str() + number.size()) {
        throw Error("'" + number + "' is not a valid floating point value");
      }
      value.Kind = TKind::Double;
    }
    return;
  }
  // 4. Booleans: "true"/"false" in any case, or a number (0 is false); anything else false. A
  // number keeps its value, so a tinyint(1) holding 5 stays 5.
  if (type == TFieldType::ftBoolean) {
    const std::string trimmed = Trim(text);
    if (trimmed.empty() || SameText(trimmed, "N/A")) {
      value.Kind = TKind::Null;
      return;
    }
    value.Kind = TKind::Int;
    // "5" stays Int 5, "TRUE" gives 1, and "yes" gives 0.
    if (ParseInt64(trimmed, value.Int)) return;
    value.Int = SameText(trimmed, "true") ? 1 : 0;
    return;
  }
  // 6. Dates.
  if (IsDateTimeType(type)) {
    // Records the text before conversion as name=>"text" followed by four spaces.
    if (dateTrace) {
      *dateTrace += info.Name + "=>\"";
      dateTrace->append(text);
      *dateTrace += "\"    ";
    }
    // A null date wins; a plain date goes unchanged; otherwise the parser or the creator's
    // formatting makes the text.
    if (creator.IsNullDate(column, text)) {
      value.Kind = TKind::Null;
    } else if (info.PlainDate) {
      SetText(value, text, TKind::Text);
    } else if (rules.DatesThroughParser) {
      SetText(value, creator.ParseDate(column, text).ToText(), TKind::Text);
    } else {
      SetText(value, creator.FormatDateValue(column, text), TKind::Text);
    }
    return;
  }
  // 7. Texts.
  SetText(value, text, TKind::Text);
}

void BindParamValue(TPreparedStatement& statement, int index, const TParamValue& value) {
  // Each kind maps to one setter; Data holds text or raw bytes.
  switch (value.Kind) {
    case TParamValue::TKind::Null:
      statement.SetNull(index);
      break;
    case TParamValue::TKind::Int:
      statement.SetInt64(index, value.Int);
      break;
    case TParamValue::TKind::Double:
      statement.SetDouble(index, value.Double);
      break;
    case TParamValue::TKind::Text:
      statement.SetText(index, value.Data);
      break;
    case TParamValue::TKind::Bytes:
      statement.SetBytes(index, value.Data);
      break;
  }
}

TPlaceholderSql ToPlaceholders(const std::string& sql, const TSqlCreator& creator) {
  std::unordered_map<std::string, int> columnOf;
  // Maps each column's parameter name to its index.
  for (int i = 0; i < creator.ColumnCount(); ++i) columnOf.emplace(creator.GetParamName(i), i);
  TPlaceholderSql result;
  char quote = 0;
  for (size_t i = 0; i < sql.size(); ++i) {
    const char c = sql[i];
    if (quote) {
      result.Text += c;
      // A backslash escapes the next character only inside single quotes; a doubled quote closes
      // and reopens the string, which copies it unchanged.
      if (c == '\\' && quote == '\'' && i + 1 < sql.size()) {
        result.Text += sql[++i];
      } else if (c == quote) {
        quote = 0;
      }
      continue;
    }
    if (c == '\'' || c == '`' || c == '"') {
      quote = c;
      result.Text += c;
      continue;
    }
    // Only a name known as a column's parameter becomes "?"; any other ":name" is copied as is.
    if (c == ':' && i + 1 < sql.size() && IsIdentifierChar(sql[i + 1])) {
      size_t end = i + 1;
      while (end < sql.size() && IsIdentifierChar(sql[end])) ++end;
      auto found = columnOf.find(sql.substr(i + 1, end - i - 1));
      if (found != columnOf.end()) {
        result.Text += '?';
        // Columns follow the order of the placeholders, so a column named twice appears twice: if
        // parameter 0 is "a", "(:a, ':a', :a)" gives "(?, ':a', ?)" with Columns [0, 0].
        result.Columns.push_back(found->second);
        // The loop's own increment moves past the name.
        i = end - 1;
        continue;
      }
    }
    result.Text += c;
  }
  return result;
}

bool IsConnectionLost(unsigned errorCode) {
  // CR_SERVER_GONE_ERROR, CR_SERVER_LOST, CR_COMMANDS_OUT_OF_SYNC, ER_NET_PACKET_TOO_LARGE and
  // the server's shutdown and kill errors.
  return errorCode == 2006 || errorCode == 2013 || errorCode == 2014 || errorCode == 2055 ||
         errorCode == 1153 || errorCode == 1053 || errorCode == 1927 || errorCode == 1317;
}

}  // namespace ferrox
