#pragma once

#include <string>

#include "options/data_convert_model.h"

namespace ferrox {

/// Which source rows are copied: all, or LoadRows rows after SkipRows rows ("Part").
class TConvertRowsSelectOptions : public TDataConvertModel {
 public:
  std::string LoadRowsType;
  long long LoadRows = 0;
  long long SkipRows = 0;

  void SaveToFile(const std::string& fileName, const std::string& section) override;
  /// Reads with the plain INI reader.
  void LoadFromFile(const std::string& fileName, const std::string& section) override;
  bool IsSame(const TDataConvertModel& other) const override;

  /// "part" in any case restricts the rows.
  bool IsPart() const;
};

/// The error limit, the log file and the write settings of a copy.
class TConvertMiscOptions : public TDataConvertModel {
 public:
  static constexpr long long kDefaultErrorsToAllow = 50;
  static constexpr int kMaxWriteThreads = 16;
  long long ErrorsToAllow = kDefaultErrorsToAllow;
  std::string LogFile;
  /// Connections each table's rows are written on ("WriteThreads", 1 to 16).
  int WriteThreads = 1;
  /// Rows in bulk (an INSERT bound to arrays of values, or LOAD DATA LOCAL) where that stores
  /// exactly what INSERTs would ("BulkLoad", on by default).
  bool BulkLoad = true;
  /// Store values the target column rounds or cuts (decimal places, fractional seconds,
  /// trailing spaces, float digits) and count them ("AcceptRounding", off by default: such a
  /// row is rejected).
  bool AcceptRounding = false;
  /// After each item, compare source and target over the copied rows ("Verify", off by
  /// default): row counts, and a checksum of the columns copied without conversion.
  bool Verify = false;
  /// Copy a table only after the highest key the target already holds ("Resume", off by
  /// default), so a run that was cut off finishes without duplicates or gaps.
  bool Resume = false;
  /// Where the run writes its JSON report ("ReportFile"); empty: no report.
  std::string ReportFile;
  /// An item that read rows but wrote none fails the run ("FailOnEmpty", off by default: an
  /// empty copy is no error).
  bool FailOnEmpty = false;
  /// Compare source and target by key ranges and write only the rows that differ
  /// ("DifferencesOnly", off by default): a Replace or Upsert of a table with a usable key.
  bool DifferencesOnly = false;
  /// Compare source and target the same way and write nothing ("CompareOnly", off by default).
  bool CompareOnly = false;

  /// The number of write threads a text gives; 0 when it is not a number from 1 to 16.
  static int ParseWriteThreads(const std::string& text);

  void SaveToFile(const std::string& fileName, const std::string& section) override;
  void LoadFromFile(const std::string& fileName, const std::string& section) override;
  bool IsSame(const TDataConvertModel& other) const override;
};

}  // namespace ferrox
