/*
 * Writes a table's CREATE TABLE and CREATE INDEX statements from a TTableInfo description and runs
 * them through a TSqlExecutor, and cleans and checks the names users type. A kind's constructor
 * calls Initialize, which fills the character lists, the column types and the helper through the
 * kind's overrides. BuildSql first rewrites the description's not-null flags, then writes the
 * table text, then the index texts; it sets currentField_ before each column's clauses, because
 * the virtual clause methods read it. A table SQL source replaces all three steps. CreateTable,
 * CreateTableOnly and CreateIndexes run the last built texts.
 */
#include "db/table_creator.h"

#include <algorithm>
#include <cctype>
#include <random>
#include <set>

#include "base/global_store.h"
#include "db/db_helper.h"
#include "db/db_utils.h"
#include "db/sql_executor.h"
#include "log/log.h"
#include "base/text.h"

namespace ferrox {

namespace {

const char* const kCrLf = "\r\n";

// Only "-1", "1" and "true" (by SameText) count; empty or any other text is false.
bool IsTrueText(const std::string& value) {
  return value == "-1" || value == "1" || SameText(value, "true");
}

void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
  if (from.empty()) return;
  // The search resumes after the inserted text, so a replacement containing `from` is not scanned
  // again; an empty `from` would match everywhere and never end, hence the early return.
  for (size_t pos = text.find(from); pos != std::string::npos; pos = text.find(from, pos)) {
    text.replace(pos, from.size(), to);
    pos += to.size();
  }
}

/// Names are measured and cut in characters, never inside a UTF-8 sequence.
size_t CharacterCount(const std::string& text) {
  // Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx), so the two-byte "é" counts
  // once.
  return static_cast<size_t>(std::count_if(text.begin(), text.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

std::string CutToCharacters(const std::string& text, size_t count) {
  size_t seen = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
      // Stops at the start of character count+1: "héllo" cut to 2 is "hé", three bytes; count 0
      // gives ""; a shorter text comes back whole.
      if (seen == count) return text.substr(0, i);
      ++seen;
    }
  }
  return text;
}

std::string RemoveBlanks(std::string text) {
  // Removes only the space character; tabs and other blanks stay.
  text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
  return text;
}

bool EndsWithNoCase(const std::string& text, const std::string& suffix) {
  return text.size() >= suffix.size() && SameText(text.substr(text.size() - suffix.size()), suffix);
}

/// "datetime(6)" -> "datetime"; "int unsigned" -> "int".
std::string BaseTypeName(const std::string& type) {
  // Trimmed and lower-cased first, so "  INT(11)" gives "int".
  const std::string lowered = LowerCase(Trim(type));
  const size_t end = lowered.find_first_of("( ");
  return end == std::string::npos ? lowered : lowered.substr(0, end);
}

/// The fractional-second digits of "datetime(6)" as "(6)"; empty when there are none.
std::string FractionPart(const std::string& type) {
  const size_t open = type.find('(');
  // "datetime(6)": open 8, close 10, digits "6", result "(6)"; no "(" or no ")" after it gives "".
  const size_t close = open == std::string::npos ? open : type.find(')', open);
  if (close == std::string::npos) return "";
  const std::string digits = Trim(type.substr(open + 1, close - open - 1));
  // "(0)" and non-digit text such as "(x)" give nothing, so the bare type's default is used.
  if (digits.empty() || digits == "0" ||
      !std::all_of(digits.begin(), digits.end(), [](unsigned char c) { return std::isdigit(c); }))
    return "";
  return "(" + digits + ")";
}

/// A bit or boolean default that can stand in a statement as written: a number, a word such as
/// TRUE, or a bit literal b'0101'.
bool IsPlainBitValue(const std::string& value) {
  if (value.size() >= 3 && (value[0] == 'b' || value[0] == 'B') && value[1] == '\'' &&
      value.back() == '\'') {
    return std::all_of(value.begin() + 2, value.end() - 1,
                       [](char c) { return c == '0' || c == '1'; });
  }
  // Anything else, such as "-1" or "'1'", fails and GetDefaultClause quotes it as a string.
  return !value.empty() && std::all_of(value.begin(), value.end(),
                                       [](unsigned char c) { return std::isalnum(c) || c == '_'; });
}

}  // namespace

TTableCreator::TTableCreator() = default;
TTableCreator::~TTableCreator() = default;

// The kind's constructor calls this, because virtual calls made inside the base constructor would
// not reach the kind's overrides.
void TTableCreator::Initialize() {
  InitColumnTypes();
  InitLobTypes();
  // Removed and replaced lists are applied in this order; CheckName reports only the two forbidden
  // lists.
  removedChars_ = {"\"", "[", "]"};
  removedForbiddenChars_ = {"(", ")", "'", "#", "$"};
  replacedForbiddenChars_ = {" ", "\t", "|", "/", ".", ",", ";", ":", "-", "+", "<br/>", "<br>"};
  replacedChars_ = {"\xEF\xBC\x88", "\xEF\xBC\x89"};  // full-width ( and )
  const std::string& configured = GlobalStore().Config.DefaultFieldType;
  // The configured type must be read after InitColumnTypes, which sets the kind's own default; an
  // empty setting keeps it.
  if (!configured.empty()) defaultColumnType_ = configured;
  helper_ = CreateHelper();
}

std::string TTableCreator::GetQualifiedTableName() const {
  return helper_->GetQualifiedName(tableInfo_->Schema, tableInfo_->TableName);
}

std::string TTableCreator::CleanName(const std::string& name, int maxLength) const {
  std::string result = Trim(name);
  for (const auto* list : {&removedChars_, &removedForbiddenChars_})
    for (const std::string& entry : *list) ReplaceAll(result, entry, "");
  for (const auto* list : {&replacedForbiddenChars_, &replacedChars_})
    for (const std::string& entry : *list) ReplaceAll(result, entry, "_");
  // Trim, removals, then "_" replacements, then the cut, then the kind's case: "a.b-c" gives
  // "a_b_c"; the length is measured after every replacement.
  return AdjustName(CutToCharacters(result, static_cast<size_t>(maxLength)));
}

std::string TTableCreator::CleanTableName(const std::string& name) const {
  return CleanName(name, MaxTableNameLength());
}

std::string TTableCreator::CleanFieldName(const std::string& name) const {
  return CleanName(name, MaxFieldNameLength());
}

std::string TTableCreator::CheckName(const std::string& name, int maxLength,
                                     const std::string& label) const {
  // The length, counted in characters, is checked alone; a too-long name is not also searched for
  // characters.
  if (CharacterCount(name) > static_cast<size_t>(maxLength))
    return label + " length can not > " + std::to_string(maxLength) + ".";
  std::string found;
  for (const auto* list : {&removedForbiddenChars_, &replacedForbiddenChars_})
    for (const std::string& entry : *list)
      if (name.find(entry) != std::string::npos) found += entry + " ";
  if (!found.empty()) return label + " can not contain char \" " + found + " \".";
  return "";
}

std::string TTableCreator::CheckTableName(const std::string& name) const {
  return CheckName(name, MaxTableNameLength(), "Table Name");
}

std::string TTableCreator::CheckFieldName(const std::string& name) const {
  return CheckName(name, MaxFieldNameLength(), "Field Name");
}

std::string TTableCreator::CheckIndexName(const std::string& name) const {
  return CheckName(name, MaxFieldNameLength(), "Index Name");
}

// Only primary-key columns and columns alone in a unique index keep a not-null flag; every other
// flag of the description is dropped.
void TTableCreator::BuildNotNulls() {
  TTableInfo& info = *tableInfo_;
  const TNameValueList described = info.NotNulls;
  info.NotNulls.Clear();
  for (const auto& [column, value] : info.PrimaryKeys.Items())
    if (IsTrueText(value)) info.NotNulls.Set(column, "-1");
  // A column alone in a unique index is made not null only when the description says it holds
  // no NULL: a unique column admits many NULLs, and rows holding them must still arrive.
  for (const auto& [index, columns] : info.Indexes.Items()) {
    // The kind must be exactly "UNIQUE"; an index over several columns is skipped.
    if (info.IndexKinds.Get(index) != "UNIQUE" || columns.find(',') != std::string::npos) continue;
    const std::string column = Trim(columns);
    if (IsTrueText(described.Get(column))) info.NotNulls.Set(column, "-1");
  }
}

void TTableCreator::BuildCreateTableSql() {
  const TTableInfo& info = *tableInfo_;
  std::string sql = "create table " + GetQualifiedTableName() + " (" + kCrLf;
  std::string keys;
  for (const std::string& column : info.FieldNames) {
    currentField_.FieldName = column;
    currentField_.FieldType = info.FieldTypes.Get(column);
    // A blank type falls back to the default column type.
    if (Trim(currentField_.FieldType).empty()) currentField_.FieldType = defaultColumnType_;
    currentField_.NotNull = IsTrueText(info.NotNulls.Get(column));
    currentField_.PrimaryKey = IsTrueText(info.PrimaryKeys.Get(column));
    currentField_.AutoIncrement = IsTrueText(info.AutoIncrements.Get(column));
    currentField_.DefaultValue = Trim(info.DefaultValues.Get(column));

    // For column id with type "int", flagged primary key and auto-increment, the MySQL creator
    // writes the quoted name, " int", " not null " and " AUTO_INCREMENT", then a comma and CR LF.
    sql += helper_->QuoteName(column) + " " + MapColumnType(currentField_.FieldType);
    if (SupportsDefault() && !currentField_.DefaultValue.empty()) sql += GetDefaultClause();
    if (SupportsNotNull() && currentField_.NotNull) {
      sql += " not null ";
    } else {
      // Also reached for a not-null column when the kind does not support NOT NULL.
      sql += GetNullClause();
    }
    if (SupportsAutoIncrement() && currentField_.AutoIncrement) sql += GetAutoIncrementClause();
    sql += std::string(",") + kCrLf;
    if (currentField_.PrimaryKey) keys += helper_->QuoteName(column) + ",";
  }

  std::string upper = sql;
  std::transform(upper.begin(), upper.end(), upper.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  // The constraint is added only when some column is a key and the text does not already say
  // PRIMARY KEY in any case; the last column's comma is then kept, since the constraint follows
  // it.
  if (!keys.empty() && upper.find("PRIMARY KEY") == std::string::npos) {
    keys.pop_back();
    // Table "Sales Order-x" gives "pk_SalesOrder_x", then cut to the name limit.
    std::string name = "pk_" + RemoveBlanks(info.TableName);
    ReplaceAll(name, "-", "_");
    name = CutToCharacters(name, static_cast<size_t>(MaxFieldNameLength()));
    // The name is quoted like every other name, so no table name can change the statement.
    sql += "CONSTRAINT " + helper_->QuoteName(name) + " PRIMARY KEY(" + keys + ")";
  } else {
    sql = Trim(sql);
    // Without a constraint, the last column's trailing comma is dropped after trimming.
    if (!sql.empty() && sql.back() == ',') sql.pop_back();
  }
  sql += std::string(kCrLf) + ")" + GetTableOptions();
  createTableSql_ = sql;
}

// An index is left out when any of its columns is a primary-key column or it has no columns.
void TTableCreator::BuildCreateIndexSqls() {
  createIndexSqls_.clear();
  if (!SupportsIndexes()) return;
  const TTableInfo& info = *tableInfo_;
  std::mt19937 random{std::random_device{}()};
  std::set<std::string> used;
  for (const auto& [index, columnText] : info.Indexes.Items()) {
    const std::vector<std::string> columns = SplitText(Trim(columnText), ',');
    const bool onKey = std::any_of(columns.begin(), columns.end(), [&info](const std::string& c) {
      return IsTrueText(info.PrimaryKeys.Get(Trim(c)));
    });
    if (onKey || columns.empty()) continue;

    std::string name = index;
    // When index names must be unique beyond their table, the table name is added unless the name
    // already ends with it: "ix_city" on "orders" gives "ix_city_orders".
    if (!IndexNamesPerTable() && !EndsWithNoCase(name, info.TableName))
      name += "_" + info.TableName;
    name = CutToCharacters(RemoveBlanks(name), static_cast<size_t>(MaxFieldNameLength()));
    ReplaceAll(name, ".", "_");
    if (CharacterCount(name) > 3) {
      // A name already used in this build (ignoring case) loses its last three characters for "_"
      // and a random 0-99, until unused: "idx_city" may become "idx_c_42". Names of three
      // characters or fewer are kept as they are.
      while (used.count(LowerCase(name)) != 0) {
        std::uniform_int_distribution<int> number(0, 99);
        name =
            CutToCharacters(name, CharacterCount(name) - 3) + "_" + std::to_string(number(random));
      }
    }
    used.insert(LowerCase(name));

    std::vector<std::string> quoted;
    for (const std::string& column : columns) quoted.push_back(helper_->QuoteName(column));
    createIndexSqls_.push_back(std::string("create ") +
                               (info.IndexKinds.Get(index) == "UNIQUE" ? "unique " : "") +
                               "index " + helper_->QuoteName(name) + " on " +
                               GetQualifiedTableName() + " (" + JoinTexts(quoted, ",") + ")");
  }
}

void TTableCreator::BuildSql() {
  // With a statement source, the description's not-null flags stay untouched and the source's
  // texts are used as given.
  if (!tableInfo_) throw Error("TTableCreator.BuildSql: no table info");
  if (sqlSource_) {
    TGivenTableSql given = sqlSource_(tableInfo_->Schema, tableInfo_->TableName);
    createTableSql_ = std::move(given.CreateTable);
    createIndexSqls_ = std::move(given.Indexes);
    return;
  }
  BuildNotNulls();
  BuildCreateTableSql();
  BuildCreateIndexSqls();
}

TSqlExecutor& TTableCreator::Executor() const {
  if (!executor_) throw Error("TTableCreator: no SQL executor");
  return *executor_;
}

bool TTableCreator::CreateTable() {
  BuildSql();
  // BeforeCreate runs after BuildSql, so it sees the built texts.
  BeforeCreate();
  const bool created = Executor().Execute(createTableSql_);
  // Indexes run only when Execute reports the table created; AfterCreate runs either way unless
  // Execute throws.
  if (created) CreateIndexes();
  AfterCreate();
  return created;
}

bool TTableCreator::CreateTableOnly() {
  BuildSql();
  // No BeforeCreate or AfterCreate hook runs here.
  return Executor().Execute(createTableSql_);
}

void TTableCreator::CreateIndexes() {
  // Each index runs whatever the previous one returned; Execute's result is ignored.
  for (const std::string& sql : createIndexSqls_) Executor().Execute(sql);
}

std::string TTableCreator::GetFullSql() const {
  std::string sql = createTableSql_ + kCrLf;
  for (const std::string& index : createIndexSqls_) sql += index + kCrLf;
  return sql;
}

// Initialize is called here, so the MySQL overrides fill the types and the helper.
TMysqlTableCreator::TMysqlTableCreator() { Initialize(); }

std::unique_ptr<TDBHelper> TMysqlTableCreator::CreateHelper() const {
  return std::make_unique<TMysqlDBHelper>();
}

std::string TMysqlTableCreator::GetDefaultClause() const {
  const std::string& type = CurrentField().FieldType;
  const std::string& value = CurrentField().DefaultValue;
  // The given value is ignored for timestamp, date and datetime: "datetime(3)" gives " DEFAULT
  // NOW(3) ", "datetime" gives " DEFAULT NOW() ", "timestamp(0)" gives " DEFAULT CURRENT_TIMESTAMP
  // ".
  const std::string base = BaseTypeName(type);
  // A column with fractional seconds takes the current time with the same digits; a default
  // of lower precision would be refused.
  if (base == "timestamp") return " DEFAULT CURRENT_TIMESTAMP" + FractionPart(type) + " ";
  if (base == "date") return " DEFAULT NOW() ";
  if (base == "datetime")
    return " DEFAULT NOW" + (FractionPart(type).empty() ? "()" : FractionPart(type)) + " ";
  if ((base == "boolean" || base == "bit") && IsPlainBitValue(value))
    return " DEFAULT " + value + " ";
  // A bit default of b'1' is written as is; text such as a name with a quote is escaped by the
  // helper inside quotes.
  return " DEFAULT '" + Helper().EscapeString(value) + "' ";
}

std::string TMysqlTableCreator::GetNullClause() const {
  // Compared by base type, so "timestamp(6)" also gets " null".
  return BaseTypeName(CurrentField().FieldType) == "timestamp" ? " null" : "";
}

void TMysqlTableCreator::InitColumnTypes() {
  columnTypes_ = {"bigint",       "binary(50)", "bit",       "blob",       "bool",
                  "boolean",      "char(255)",  "date",      "datetime",   "decimal(18, 2)",
                  "double",       "enum",       "float",     "int",        "longblob",
                  "longtext",     "mediumblob", "mediumint", "mediumtext", "numeric(18, 2)",
                  "real",         "set",        "smallint",  "text",       "time",
                  "timestamp",    "tinyblob",   "tinyint",   "tinytext",   "varbinary(50)",
                  "varchar(255)", "year"};
  // Initialize may replace this with the configured default type.
  defaultColumnType_ = "varchar(255)";
}

void TMysqlTableCreator::InitLobTypes() {
  lobTypes_ = {"binary", "blob",     "tinyblob",   "mediumblob", "longblob",
               "text",   "tinytext", "mediumtext", "longtext",   "varbinary"};
}

std::string TMysqlTableCreator::AdjustName(const std::string& name) const {
  // Applied after the cut in CleanName, so lower-casing never changes the length limit.
  return LowerCase(name);
}

std::unique_ptr<TTableCreator> NewTableCreator(const std::string& dbType) {
  // The creator class is looked up by name in the class registry, built from the normalized kind.
  return TRttiUtil::CreateObjectAs<TTableCreator>(
      DBClassName(NormalizeDBTypeName(dbType), "TableCreator"));
}

}  // namespace ferrox
