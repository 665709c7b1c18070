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

/// The error limit and the log file of a copy.
class TConvertMiscOptions : public TDataConvertModel {
 public:
  static constexpr long long kDefaultErrorsToAllow = 50;
  long long ErrorsToAllow = kDefaultErrorsToAllow;
  std::string LogFile;

  void SaveToFile(const std::string& fileName, const std::string& section) override;
  void LoadFromFile(const std::string& fileName, const std::string& section) override;
  bool IsSame(const TDataConvertModel& other) const override;
};

}  // namespace ferrox
