#pragma once

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/data_writer.h"

namespace ferrox {

class TConnection;
class TSqlCreator;
class TDBWriteExecutor;

/// A writer into a database table: holds the destination table structure (not owned) and the
/// SQL creator (owned) that builds its statements.
class TDBWriter : public TDataWriter {
 public:
  TDBWriter();
  ~TDBWriter() override;

  /// The destination structure, handed to the SQL creator too.
  void SetTableStruct(TTableStruct* tableStruct);
  TTableStruct* TableStruct() const { return tableStruct_; }
  TSqlCreator& SqlCreator() const { return *sqlCreator_; }

  std::vector<std::string> FieldNames() const override;
  bool NeedInitBySourceTableStruct() const override { return false; }
  /// Some destination field's date format is "auto detect".
  bool NeedSourceSample() const override;
  /// Detects the "auto detect" date formats from the source's first rows.
  void ReadSourceSample(const TSampleRowList& sample) override;
  void SetNullsFromSource(bool exact) override;
  void SetBinarySourceColumns(const std::vector<bool>& binary) override;
  /// "Append", "Replace", "Update" or "Upsert" as the structure says.
  std::string ImportMode() const;

 protected:
  TTableStruct& Struct() const;

  TTableStruct* tableStruct_ = nullptr;
  std::unique_ptr<TSqlCreator> sqlCreator_;
};

/// What the writer of one item of a many-table run knows of the run's other target tables,
/// all in the item's target schema.
struct TSetWriteContext {
  /// The tables the run writes (exact names).
  std::set<std::string> Tables;
  /// The tables of the run emptied already: a foreign key of theirs that cascades deletes
  /// nothing.
  std::set<std::string> Emptied;
  /// The item's table is in a cycle of foreign keys and is emptied and filled with the checks
  /// off, so no table outside the run may refer to it.
  bool ChecksOff = false;
};

/// The database writer over a connection: clears the table for "Replace", picks a write
/// strategy by name and hands it every value and row.
///
/// Before it clears or writes anything it checks the target: a known load type, a base table
/// (never a view, whose rows belong to other tables), every mapped column present, the key
/// of "Update" and "Upsert" present, and for "Replace" no other table whose rows a delete
/// would cascade into.
///
/// While it works (BeforeWork to AfterWork) its session runs with time_zone '+00:00', so
/// TIMESTAMP values keep their instant, and with a whole sql_mode of its own (CopyWriteSqlMode:
/// none of the server's flags changes a value in transit), notes reported and every warning
/// kept. The session's own settings come back in AfterWork.
class TUniDBWriter : public TDBWriter {
 public:
  TUniDBWriter();
  ~TUniDBWriter() override;

  /// The destination connection (not owned).
  void SetConnection(TConnection* connection) { connection_ = connection; }
  /// The run of many tables this item belongs to (not owned; null for a lone item).
  void SetSetContext(const TSetWriteContext* context) { setContext_ = context; }
  /// For "Replace": checks the target as BeforeWork does and empties it, writing nothing; the
  /// writer then starts without clearing again.
  void EmptyTarget();
  TConnection* Connection() const { return connection_; }

  void BeforeWork() override;
  void AfterWork() override;
  void BeginRecord() override;
  void SetValue(int column, std::string_view text) override;
  void Write() override;
  std::string Desc() const override;
  long long IgnoredRows() const override;
  long long WrittenRows() const override;
  long long NotMatchedRows() const override;
  long long ChangedValues() const override;

  /// Sets the strategy name; "one_by_one" here.
  virtual void ChooseStrategy() { strategyName_ = "one_by_one"; }
  virtual void BeforeClear() {}
  virtual void AfterClear() {}
  virtual void AfterFinish() {}

  const std::string& StrategyName() const { return strategyName_; }
  TDBWriteExecutor* Strategy() const { return strategy_.get(); }
  long long RowCounter() const { return rowCounter_; }
  /// The strategy of a name: "loader", "batch_operate", "values_array", "simple_upsert";
  /// one-by-one for any other name.
  static std::unique_ptr<TDBWriteExecutor> NewStrategy(const std::string& name);

 protected:
  TConnection& Conn() const;

  TConnection* connection_ = nullptr;
  std::string strategyName_;
  long long rowCounter_ = 0;
  std::unique_ptr<TDBWriteExecutor> strategy_;
  long long ignoredRows_ = 0;
  /// Counts of the strategies that finished (a writer shared by several items keeps one).
  long long writtenRows_ = 0;
  long long notMatchedRows_ = 0;
  long long changedValues_ = 0;
  std::vector<std::string> fieldNames_;

 private:
  void KeepCounts(const TDBWriteExecutor& strategy);
  /// Refuses a target the item may not write or clear (see the class comment).
  void CheckTarget(const std::string& mode);
  /// Empties the target for "Replace": TRUNCATE, else DELETE (TRUNCATE is refused for a table
  /// other tables reference), saying in the log which one cleared it. The AUTO_INCREMENT
  /// counter keeps the value it had, so an emptied table never hands out an id again.
  void ClearTarget();
  TDBWriteExecutor& RunningStrategy() const;
  void UseCopySession();
  void RestoreSession();
  const TSetWriteContext* setContext_ = nullptr;
  bool sessionSaved_ = false;
  std::string savedZone_;
  std::string savedMode_;
  std::string savedNotes_;
  std::string savedErrorCount_;
};

/// The MySQL destination's writer: multi-row inserts for "Append" and "Replace" into tables
/// without binary large objects, one-by-one otherwise.
class TMysqlWriter : public TUniDBWriter {
 public:
  void ChooseStrategy() override;
};

}  // namespace ferrox
