/*
 * Writes rows into a database table through an executor chosen per run. TDBWriter holds the table
 * structure and the SQL creator that builds statements from it. TUniDBWriter's BeforeWork checks
 * the target, saves and switches session settings, clears the table for Replace, and then makes
 * and starts the executor. BeginRecord, SetValue and Write feed rows to the executor, and
 * AfterWork finishes it, adds its counts to the totals and restores the session. Rows written
 * before BeforeWork raise an error, and TMysqlWriter picks the executor from column types and load
 * mode.
 */
#include "engine/db_writer.h"

#include "dac/connection.h"
#include "dac/query.h"
#include "db/db_utils.h"
#include "db/scoped_sql_mode.h"
#include "db/sql_creator.h"
#include "db/table_struct.h"
#include "engine/one_by_one_executor.h"
#include "engine/other_executors.h"
#include "engine/values_array_executor.h"
#include "log/log.h"
#include "base/text.h"
#include "platform/error.h"

namespace ferrox {
namespace {}  // namespace

// SetTableStruct gives the same structure to the creator, so both read one table description.
TDBWriter::TDBWriter() : sqlCreator_(std::make_unique<TSqlCreator>()) {}
TDBWriter::~TDBWriter() = default;

void TDBWriter::SetTableStruct(TTableStruct* tableStruct) {
  tableStruct_ = tableStruct;
  sqlCreator_->SetTableStruct(tableStruct);
}

TTableStruct& TDBWriter::Struct() const {
  if (!tableStruct_) throw Error(ClassName() + ": no table structure set");
  return *tableStruct_;
}

// Returns a copy of the names, or an empty list without a structure; BeforeWork and EmptyTarget
// reject an empty list.
std::vector<std::string> TDBWriter::FieldNames() const {
  return tableStruct_ ? tableStruct_->FieldNames : std::vector<std::string>();
}

// True when any column's date format is "auto detect", ignoring letter case; only then does the
// structure need source rows.
bool TDBWriter::NeedSourceSample() const {
  if (!tableStruct_) return false;
  for (const auto& [column, format] : tableStruct_->DateFormats.Items()) {
    if (SameText(format, "auto detect")) return true;
  }
  return false;
}

void TDBWriter::ReadSourceSample(const TSampleRowList& sample) {
  Struct().ReadSourceSample(sample);
}

// Empty without a structure, which CheckTarget reports as an unknown load type.
std::string TDBWriter::ImportMode() const { return tableStruct_ ? tableStruct_->WriteMode : ""; }

TUniDBWriter::TUniDBWriter() = default;
// A writer dropped while its executor still runs finishes it and restores the session. Errors are
// swallowed because a destructor must not throw.
TUniDBWriter::~TUniDBWriter() {
  if (strategy_) {
    try {
      AfterWork();
    } catch (...) {
    }
  }
}

TConnection& TUniDBWriter::Conn() const {
  if (!connection_) throw Error(ClassName() + ": no connection set");
  return *connection_;
}

// Any name not listed here, "one_by_one" included, gives the one-by-one executor.
std::unique_ptr<TDBWriteExecutor> TUniDBWriter::NewStrategy(const std::string& name) {
  if (name == "loader") return std::make_unique<TLoaderExecutor>();
  if (name == "batch_operate") return std::make_unique<TBatchOperateExecutor>();
  if (name == "values_array") return std::make_unique<TValuesArrayExecutor>();
  if (name == "simple_upsert") return std::make_unique<TSimpleUpsertExecutor>();
  return std::make_unique<TOneByOneExecutor>();
}

// All four values are read before anything is set. The flag is raised before the change, so
// RestoreSession still puts the saved values back if the set statement fails.
void TUniDBWriter::UseCopySession() {
  TConnection& connection = Conn();
  savedZone_ = connection.QueryScalar("select @@session.time_zone");
  savedMode_ = connection.QueryScalar("select @@session.sql_mode");
  savedNotes_ = connection.QueryScalar("select @@session.sql_notes");
  savedErrorCount_ = connection.QueryScalar("select @@session.max_error_count");
  sessionSaved_ = true;
  // Notes are reported and every warning of a statement is kept, so each answer of the server
  // about a row can be read back (SHOW WARNINGS).
  connection.ExecSQL("set session time_zone='+00:00', sql_mode='" +
                     connection.EscapeString(CopyWriteSqlMode()) +
                     "', sql_notes=1, max_error_count=65535");
}

// The flag drops first, so a failed restore is not repeated. A saved value that is not a number
// falls back to 1 for sql_notes and 64 for max_error_count.
void TUniDBWriter::RestoreSession() {
  if (!sessionSaved_) return;
  sessionSaved_ = false;
  TConnection& connection = Conn();
  if (!connection.Connected()) return;
  connection.ExecSQL("set session time_zone='" + connection.EscapeString(savedZone_) +
                     "', sql_mode='" + connection.EscapeString(savedMode_) +
                     "', sql_notes=" + std::to_string(StrToIntDef(savedNotes_, 1)) +
                     ", max_error_count=" + std::to_string(StrToIntDef(savedErrorCount_, 64)));
}

void TUniDBWriter::BeforeWork() {
  GetLogger("Global").Debug("TUniDBWriter.BeforeWork");
  // The counts start at zero for each run.
  rowCounter_ = 0;
  ignoredRows_ = 0;
  writtenRows_ = 0;
  notMatchedRows_ = 0;
  changedValues_ = 0;
  fieldNames_ = FieldNames();
  if (fieldNames_.empty()) throw Error("FieldNames is not init.");
  const std::string mode = LowerCase(ImportMode());
  // The target is checked before the session changes or anything is cleared, so a bad target
  // leaves both as they were.
  CheckTarget(mode);
  UseCopySession();
  try {
    BeforeClear();
    if (mode == "replace" && clearsTarget_) ClearTarget();
    AfterClear();
    ChooseStrategy();
    GetLogger("Global").Debug("TUniDBWriter.BeforeWork, strategy: " + strategyName_);
    strategy_ = NewStrategy(strategyName_);
    strategy_->SetSqlCreator(&SqlCreator());
    // The executor keeps a pointer to this member, so fieldNames_ must not change until AfterWork.
    strategy_->SetFieldNames(&fieldNames_);
    strategy_->SetDataSet(connection_);
    strategy_->SetRejectedRowHandler(rejectedRowHandler_);
    strategy_->SetWriteSettings(writeSettings_);
    strategy_->Start();
  } catch (...) {
    // On any failure the executor is dropped unfinished and the session restored. A restore error
    // is swallowed, so the first error is the one raised.
    strategy_.reset();
    try {
      RestoreSession();
    } catch (...) {
    }
    throw;
  }
}

void TUniDBWriter::CheckTarget(const std::string& mode) {
  const TTableStruct& structure = Struct();
  const std::string name = SqlCreator().QualifiedName();
  // The mode arrives lower-cased, so "Append" and "APPEND" both pass.
  if (mode != "append" && mode != "replace" && mode != "update" && mode != "upsert") {
    throw Error("Unknown load type \"" + ImportMode() + "\" for " + name +
                ": expected Append, Replace, Update or Upsert (or Struct Only for a set of "
                "tables). Nothing was cleared or written.");
  }
  TConnection& connection = Conn();
  const std::string schema = connection.SchemaOrCurrent(structure.Schema);
  const std::string where = "TABLE_SCHEMA = '" + connection.EscapeString(schema) +
                            "' AND TABLE_NAME = '" +
                            connection.EscapeString(Trim(structure.TableName)) + "'";
  // An empty type means no such table in that schema.
  const std::string kind = connection.TableType(schema, Trim(structure.TableName));
  if (kind.empty()) {
    throw Error("The target table " + name + " does not exist. Nothing was cleared or written.");
  }
  if (kind != "BASE TABLE") {
    // A view's rows are the rows of the tables it reads: writing or clearing through it would
    // change tables that are not this item's target.
    throw Error("The target " + name + " is a " + LowerCase(kind) +
                ", not a table: nothing is written, cleared or deleted through it. Choose a "
                "table as the target.");
  }
  // The columns as the server has them now: a field map stored earlier may name one that is
  // gone, and the insert would fail only after the table was cleared.
  std::vector<std::string> columns;
  {
    TQuery query(connection);
    query.Open("SELECT COLUMN_NAME FROM INFORMATION_SCHEMA.COLUMNS WHERE " + where);
    while (query.Next()) columns.emplace_back(query.Value(0));
  }
  // Column names are compared ignoring letter case.
  const auto hasColumn = [&columns](const std::string& column) {
    for (const auto& existing : columns) {
      if (SameText(existing, column)) return true;
    }
    return false;
  };
  for (const auto& column : fieldNames_) {
    if (!hasColumn(column)) {
      throw Error("The field map names the column \"" + column + "\", which the target table " +
                  name + " does not have. Nothing was cleared or written; map the fields again.");
    }
  }
  // Update and Upsert need a key that is set and is a column of the table; a key of "id " is
  // trimmed to "id" first.
  if (mode == "update" || mode == "upsert") {
    if (Trim(structure.KeyField).empty()) {
      throw Error("Load type " + ImportMode() + " into " + name +
                  " needs an update key column. Nothing was written.");
    }
    if (!hasColumn(Trim(structure.KeyField))) {
      throw Error("The update key \"" + structure.KeyField + "\" is not a column of " + name +
                  ". Nothing was written.");
    }
  }
  if (mode != "replace" || !clearsTarget_) return;
  // Clearing this table must not delete or change rows of other tables: a foreign key that
  // cascades (or sets NULL) on delete would do so when TRUNCATE is refused and DELETE runs.
  // A table of this run that was emptied already has no row to lose. On a server that tells
  // letter case apart, "Users" is not "users".
  const std::string table = Trim(structure.TableName);
  // A value of 0 means the server compares table names with their letter case.
  const bool exactCase = connection.QueryScalar("SELECT @@lower_case_table_names") == "0";
  const auto sameName = [exactCase](const std::string& a, const std::string& b) {
    return exactCase ? a == b : SameText(a, b);
  };
  std::vector<std::string> cascading;
  std::vector<std::string> outside;
  {
    TQuery query(connection);
    // Each row is a foreign key of some table that refers to this one. The referenced name is
    // compared again below using the server's case rule.
    query.Open(
        "SELECT CONSTRAINT_SCHEMA, TABLE_NAME, DELETE_RULE, REFERENCED_TABLE_NAME FROM "
        "INFORMATION_SCHEMA.REFERENTIAL_CONSTRAINTS WHERE UNIQUE_CONSTRAINT_SCHEMA = '" +
        connection.EscapeString(schema) + "' AND REFERENCED_TABLE_NAME = '" +
        connection.EscapeString(table) + "'");
    while (query.Next()) {
      const std::string ownerSchema(query.Value(0));
      const std::string owner(query.Value(1));
      const std::string rule(query.Value(2));
      if (!sameName(std::string(query.Value(3)), table)) continue;
      const bool here = sameName(ownerSchema, schema);
      // A key of the table on itself can only remove rows of this table.
      if (here && sameName(owner, table)) continue;
      const bool inRun = here && setContext_ && setContext_->Tables.count(owner) > 0;
      const bool emptied = here && setContext_ && setContext_->Emptied.count(owner) > 0;
      const std::string label = ownerSchema + "." + owner + " (" + rule + ")";
      // With the checks off no key cascades; a table of the run is emptied in its own turn.
      const bool unchecked = inRun && setContext_->ChecksOff;
      // Example: order_items refers to orders with ON DELETE CASCADE and was not emptied in this
      // run. "shop.order_items (CASCADE)" is then listed, and Replace is refused.
      if ((rule == "CASCADE" || rule == "SET NULL" || rule == "SET DEFAULT") && !emptied &&
          !unchecked) {
        cascading.push_back(label);
      } else if (setContext_ && setContext_->ChecksOff && !inRun) {
        // With checks off, a referring table outside the run would keep rows that point into the
        // emptied table.
        outside.push_back(label);
      }
    }
  }
  // Both refusals come before any clearing, and each lists every offending key at once.
  if (!cascading.empty()) {
    throw Error("Replace refused for " + name +
                ": clearing it would delete or change rows of other tables through their foreign "
                "keys: " +
                JoinTexts(cascading, ", ") + ". Nothing was cleared or written.");
  }
  if (!outside.empty()) {
    throw Error("Replace refused for " + name +
                ": its foreign keys form a cycle with other tables of the session, so it is "
                "emptied and filled with foreign key checks off, and tables outside the session "
                "refer to it: " +
                JoinTexts(outside, ", ") + ". Nothing was cleared or written.");
  }
}

void TUniDBWriter::ClearTarget() {
  // TRUNCATE starts the AUTO_INCREMENT counter again: the next row would take an id that rows
  // deleted before had, and a table created like its source would no longer be like it.
  std::string counter;
  {
    TQuery show(Conn());
    show.Open("SHOW CREATE TABLE " + SqlCreator().QualifiedName());
    if (show.Next() && show.FieldCount() > 1) {
      const std::string statement(show.Value(1));
      // The table options follow the line that closes the column list.
      const std::size_t options = statement.find("\n)");
      const std::size_t at =
          options == std::string::npos ? options : statement.find(" AUTO_INCREMENT=", options);
      if (at != std::string::npos) {
        // 16 is the length of " AUTO_INCREMENT=", and only the digits after it are kept, so
        // "AUTO_INCREMENT=1042 DEFAULT" gives "1042". Starting the search after the column list
        // keeps column text from matching.
        const std::size_t begin = at + 16;
        counter = statement.substr(begin, statement.find_first_not_of("0123456789", begin) - begin);
      }
    }
  }
  const auto keepCounter = [this, &counter] {
    // A table without the option has no counter to set back.
    if (counter.empty()) return;
    Conn().ExecSQL("ALTER TABLE " + SqlCreator().QualifiedName() + " AUTO_INCREMENT = " + counter);
    GetLogger("Global").Info("Replace: the AUTO_INCREMENT counter of " +
                             SqlCreator().QualifiedName() + " stays at " + counter + ".");
  };
  const std::string truncate = SqlCreator().GetTruncateSql();
  try {
    Conn().ExecSQL(truncate);
    GetLogger("Global").Info("Replace: " + SqlCreator().QualifiedName() + " emptied by TRUNCATE.");
    keepCounter();
    return;
  } catch (const std::exception& truncateError) {
    // A refused TRUNCATE is only logged, and DELETE is tried next.
    GetLogger("Global").Info(truncate + "\r\n" + truncateError.what());
  }
  // No foreign key cascades from this table (CheckTarget), so DELETE removes its rows only;
  // one that restricts makes it fail while other tables still refer to its rows.
  const std::string remove = SqlCreator().GetDeleteSql();
  try {
    Conn().ExecSQL(remove);
  } catch (const std::exception& deleteError) {
    // A DELETE failure is raised along with its statement.
    throw Error(remove + "\r\n" + deleteError.what());
  }
  GetLogger("cmdline").Log(
      TLogLevel::Info,
      "Replace: " + SqlCreator().QualifiedName() +
          " emptied by DELETE (TRUNCATE was refused); no other table's rows were touched.");
}

// Empties the target without writing rows. It runs the same checks as BeforeWork, clears only for
// a Replace that clears the target, and restores the copy session on both paths.
void TUniDBWriter::EmptyTarget() {
  fieldNames_ = FieldNames();
  if (fieldNames_.empty()) throw Error("FieldNames is not init.");
  const std::string mode = LowerCase(ImportMode());
  CheckTarget(mode);
  if (mode != "replace" || !clearsTarget_) return;
  UseCopySession();
  try {
    ClearTarget();
  } catch (...) {
    try {
      RestoreSession();
    } catch (...) {
    }
    throw;
  }
  RestoreSession();
}

TDBWriteExecutor& TUniDBWriter::RunningStrategy() const {
  if (!strategy_) throw Error(ClassName() + ": rows written before the writer was started");
  return *strategy_;
}

// Without an executor this does nothing, while SetValue and Write raise an error.
void TUniDBWriter::BeginRecord() {
  if (strategy_) strategy_->BeginRow();
}

void TUniDBWriter::SetValue(int column, std::string_view text) {
  RunningStrategy().SetValue(rowCounter_, column, text);
}

// The handler is set again for every row. rowCounter_ grows after the write, so the next SetValue
// targets the next index.
void TUniDBWriter::Write() {
  TDBWriteExecutor& strategy = RunningStrategy();
  strategy.SetSourceRowNumber(sourceRowNumber_);
  strategy.SetRejectedRowHandler(rejectedRowHandler_);
  strategy.Write(rowCounter_);
  ++rowCounter_;
}

void TUniDBWriter::AfterWork() {
  if (!strategy_) return;
  // Moving the executor out first means a second AfterWork, or the destructor, finds none and does
  // nothing.
  std::unique_ptr<TDBWriteExecutor> strategy = std::move(strategy_);
  try {
    strategy->SetRejectedRowHandler(rejectedRowHandler_);
    strategy->Finish();
  } catch (...) {
    // Counts are kept even when Finish fails, so the totals show what was written before the
    // failure.
    KeepCounts(*strategy);
    strategy.reset();
    try {
      RestoreSession();
    } catch (...) {
    }
    throw;
  }
  KeepCounts(*strategy);
  if (ignoredRows_ > 0) {
    GetLogger("Global").Log(TLogLevel::Warn,
                            "In TUniDBWriter.AfterWork, " + std::to_string(ignoredRows_) +
                                " rows were not inserted by the server (existing keys)");
  }
  if (notMatchedRows_ > 0) {
    GetLogger("Global").Log(TLogLevel::Warn,
                            "In TUniDBWriter.AfterWork, " + std::to_string(notMatchedRows_) +
                                " rows matched no row of the target (not updated)");
  }
  strategy.reset();
  RestoreSession();
  AfterFinish();
}

std::string TUniDBWriter::Desc() const {
  return "To Table: " + (tableStruct_ ? SqlCreator().QualifiedName() : std::string());
}

// Adds the kept totals to the running executor's live counts; after AfterWork only the kept totals
// remain. The three getters below work the same way.
long long TUniDBWriter::IgnoredRows() const {
  return ignoredRows_ + (strategy_ ? strategy_->IgnoredRows() : 0);
}

long long TUniDBWriter::WrittenRows() const {
  return writtenRows_ + (strategy_ ? strategy_->WrittenRows() : 0);
}

long long TUniDBWriter::NotMatchedRows() const {
  return notMatchedRows_ + (strategy_ ? strategy_->NotMatchedRows() : 0);
}

long long TUniDBWriter::ChangedValues() const {
  return changedValues_ + (strategy_ ? strategy_->ChangedValues() : 0);
}

void TUniDBWriter::KeepCounts(const TDBWriteExecutor& strategy) {
  ignoredRows_ += strategy.IgnoredRows();
  writtenRows_ += strategy.WrittenRows();
  notMatchedRows_ += strategy.NotMatchedRows();
  changedValues_ += strategy.ChangedValues();
}

// Any binary blob column forces one_by_one. Otherwise Append and Replace use values_array, and
// Update and Upsert use one_by_one, so this writer never picks loader, batch_operate or
// simple_upsert.
void TMysqlWriter::ChooseStrategy() {
  const TTableStruct& structure = Struct();
  for (const auto& name : structure.FieldNames) {
    if (IsBinaryBlobType(structure.FieldTypeOf(name))) {
      strategyName_ = "one_by_one";
      return;
    }
  }
  const std::string mode = LowerCase(ImportMode());
  strategyName_ = (mode == "append" || mode == "replace") ? "values_array" : "one_by_one";
}

void TDBWriter::SetNullsFromSource(bool exact) { sqlCreator_->SetExactNulls(exact); }

// One flag per column, passed to the creator, marks the source columns whose values arrive as hex
// text.
void TDBWriter::SetBinarySourceColumns(const std::vector<bool>& binary) {
  sqlCreator_->SetHexInput(binary);
}

}  // namespace ferrox
