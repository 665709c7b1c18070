#pragma once

#include <string>
#include <vector>

#include "engine/data_reader.h"
#include "engine/data_writer.h"
#include "options/convert_type_options.h"
#include "options/dest_options.h"
#include "options/item_map_options.h"
#include "options/source_options.h"

/// Small option classes of the tests' own, registered with the class registry under the names
/// the session object factory creates (the real table, query and schema classes come later), so
/// sessions can be built, saved and loaded without a database. Sources read in-memory tables
/// from a process-wide catalog that each test fills.
namespace ferrox::testing {

/// Rows of an in-memory table, every value a text.
struct TFakeTable {
  std::vector<std::string> Columns;
  std::vector<std::vector<std::string>> Rows;
};

/// Puts a table into the catalog the fake sources read from (replacing one of that name).
void SetFakeTable(const std::string& name, TFakeTable table);
/// Empties the catalog.
void ClearFakeTables();
/// A table of the given column count and row count whose value at (row, column) is
/// "r<row>c<column>" (both 0-based) and whose column names are "col<column>".
TFakeTable MakeFakeTable(int columns, int rows);

/// Registers every fake class under the qualified names the session factory uses. Call it in
/// each test's set-up: registrations made by other tests may have replaced some names.
void RegisterFakeSessionClasses();

/// A forward reader over rows held in memory. Rows are 1-based once open.
class TFakeDataReader : public TDataReader {
 public:
  TFakeDataReader() = default;
  explicit TFakeDataReader(TFakeTable table) : table_(std::move(table)) {}

  void SetTable(TFakeTable table) { table_ = std::move(table); }
  /// A row count other than the number of rows (-1: unknown).
  void SetReportedRowCount(long long count) { reportedRowCount_ = count; }

  void Open() override;
  void OpenFirst(int rows) override;
  void Close() override { open_ = false; }
  void GotoIndex(int index) override { currentIndex_ = index; }
  bool HasNext() const override;
  void Next() override { ++currentIndex_; }
  std::string ColumnName(int column) const override;
  std::string_view Value(int column) const override;
  long long RowCount() const override;
  int ColumnCount() const override { return static_cast<int>(table_.Columns.size()); }
  std::string Desc() const override { return "fake rows"; }
  std::string BadFileName() const override { return ""; }

  bool IsOpen() const { return open_; }
  int OpenCount() const { return openCount_; }
  /// The row count asked for by the last OpenFirst; 0 when only Open was used.
  int LastOpenFirst() const { return lastOpenFirst_; }

 private:
  TFakeTable table_;
  long long reportedRowCount_ = -2;  // -2: report the real number of rows
  bool open_ = false;
  int openCount_ = 0;
  int lastOpenFirst_ = 0;
};

/// A writer that stores nothing.
class TFakeDataWriter : public TDataWriter {
 public:
  std::vector<std::string> FieldNames() const override { return {}; }
};

/// A source item read from the catalog table named by ItemName; writes ItemName under the key
/// given by the derived class after the base keys.
class TFakeSourceOptions : public TSourceOptions {
 public:
  std::string ItemName;
  int PrepareReaderCount = 0;

  void SaveToFile(const std::string& fileName, const std::string& section) override;
  void LoadFromFile(const std::string& fileName, const std::string& section) override;
  bool IsSame(const TDataConvertModel& other) const override;
  void CreateDataReader() override;
  void PrepareReader() override;
  std::string GetSourceDescription() const override { return ItemName; }
  std::string GetItemName() const override { return ItemName; }
  void SetItemName(const std::string& name) override { ItemName = name; }

  TFakeDataReader& FakeReader() const { return static_cast<TFakeDataReader&>(*DataReader); }

 protected:
  virtual const char* ItemKey() const = 0;
};

/// Registered as "UTableSourceOptions.TTableSourceOptions": key "SourceTable".
class TFakeTableSourceOptions : public TFakeSourceOptions {
 public:
  TFakeTableSourceOptions() { Construct(); }

 protected:
  const char* ItemKey() const override { return "SourceTable"; }
};

/// Registered as "UQuerySourceOptions.TQuerySourceOptions": key "Sql".
class TFakeQuerySourceOptions : public TFakeSourceOptions {
 public:
  TFakeQuerySourceOptions() { Construct(); }

 protected:
  const char* ItemKey() const override { return "Sql"; }
};

/// Registered as "U1ItemSourceSetOptions.T1ItemSourceSetOptions": the one source item.
class TFake1ItemSourceSetOptions : public TSourceSetOptions {
 public:
  void SaveToFile(const std::string& fileName, const std::string& section) override;
  void LoadFromFile(const std::string& fileName, const std::string& section) override;
  bool IsSame(const TDataConvertModel& other) const override;
  void AfterLoad() override { sourceOptions_->AfterLoad(); }
  void SelectItem(int index) override {}
  /// One item once it is named.
  int GetItemCount() const override;
  std::string GetItemDescription(int index) const override;
};

/// Registered as "UNItemSourceSetOptions.TNItemSourceSetOptions": the chosen tables of a set
/// ("SelectedItems", joined by "|"), then the current item's keys.
class TFakeNItemSourceSetOptions : public TSourceSetOptions {
 public:
  std::vector<std::string> SelectedItems;
  std::string SetTypeWord;

  void Init(TConvertSessionObjectFactory& factory, const std::string& itemType,
            const std::string& setTypeWord) override;
  void SaveToFile(const std::string& fileName, const std::string& section) override;
  void LoadFromFile(const std::string& fileName, const std::string& section) override;
  bool IsSame(const TDataConvertModel& other) const override;
  void AfterLoad() override;
  void SelectItem(int index) override;
  int GetItemCount() const override { return static_cast<int>(SelectedItems.size()); }
  std::string GetItemDescription(int index) const override;
  std::string GetSetDescription() const override;
};

/// Registered as "UTableDestOptions.TTableDestOptions": keys "DestTable" and "DestFields"
/// (the field names joined by "|").
class TFakeDestOptions : public TDestOptions {
 public:
  TFakeDestOptions() { Construct(); }

  std::string DestTable;
  int PrepareWriterCount = 0;

  void SaveToFile(const std::string& fileName, const std::string& section) override;
  void LoadFromFile(const std::string& fileName, const std::string& section) override;
  bool IsSame(const TDataConvertModel& other) const override;
  void CreateWriter() override { writer_ = std::make_unique<TFakeDataWriter>(); }
  void PrepareWriter() override { ++PrepareWriterCount; }
  std::string GetDestDescription() const override { return DestTable; }
  std::string GetItemName() const override { return DestTable; }
  void AddFieldsFromStruct() override {}
  /// Fields whose name starts with "d_" take a date format.
  bool IsDateField(const std::string& fieldName) const override;
};

/// Registered as "U1ItemDestSetOptions.T1ItemDestSetOptions": the one target item.
class TFake1ItemDestSetOptions : public TDestSetOptions {
 public:
  void SaveToFile(const std::string& fileName, const std::string& section) override;
  void LoadFromFile(const std::string& fileName, const std::string& section) override;
  bool IsSame(const TDataConvertModel& other) const override;
  void AfterLoad() override { destOptions_->AfterLoad(); }
  std::string GetItemDescription(int index) const override;
};

/// Registered as "UNItemDestSetOptions.TNItemDestSetOptions": the target schema ("DestSchema").
class TFakeNItemDestSetOptions : public TDestSetOptions {
 public:
  std::string DestSchema;

  void SaveToFile(const std::string& fileName, const std::string& section) override;
  void LoadFromFile(const std::string& fileName, const std::string& section) override;
  bool IsSame(const TDataConvertModel& other) const override;
  std::string GetItemDescription(int index) const override { return DestSchema; }
};

/// Base of the fake item maps: keeps the type options it was given; key "TableMaps".
class TFakeItemMapOptions : public TItemMapOptions {
 public:
  std::string TableMaps;
  TConvertTypeOptions GivenTypeOptions;
  bool TypeOptionsGiven = false;

  void SetTypeOptions(const TConvertTypeOptions& typeOptions) override;
  void SaveToFile(const std::string& fileName, const std::string& section) override;
  void LoadFromFile(const std::string& fileName, const std::string& section) override;
  bool IsSame(const TDataConvertModel& other) const override;
  void PrepareItem(int index) override {}
};

/// Registered as "U1To1ItemMapOptions.T1To1ItemMapOptions".
class TFake1To1ItemMapOptions : public TFakeItemMapOptions {};
/// Registered as "UNTo1ItemMapOptions.TNTo1ItemMapOptions".
class TFakeNTo1ItemMapOptions : public TFakeItemMapOptions {};
/// Registered as "UNToNItemMapOptions.TNToNItemMapOptions".
class TFakeNToNItemMapOptions : public TFakeItemMapOptions {};

/// A registered class that is no option object, for cast errors.
class TSomething : public TObject {};

}  // namespace ferrox::testing
