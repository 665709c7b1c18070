/*
 * Persists two option groups of a copy session, each in one INI section. The first says which
 * source rows to copy (type, count, skip). The second holds run settings: error limit, log file,
 * write threads, bulk loading, and the verify, resume, report and comparison switches. Saves go
 * through a plain INI writer. The misc load reads the expanded path through the session file
 * reader and raises Error for a bad thread count. Each IsSame compares every persisted field, and
 * SameClass raises Error when other belongs to a different class.
 */
#include "options/convert_rows_select_options.h"

#include <charconv>

#include "base/my_ini_file.h"
#include "base/text.h"
#include "platform/error.h"

namespace ferrox {

void TConvertRowsSelectOptions::SaveToFile(const std::string& fileName,
                                           const std::string& section) {
  TIniFile ini(fileName);
  ini.WriteString(section, "LoadRowsType", LoadRowsType);
  ini.WriteInteger(section, "LoadRows", LoadRows);
  ini.WriteInteger(section, "SkipRows", SkipRows);
}

void TConvertRowsSelectOptions::LoadFromFile(const std::string& fileName,
                                             const std::string& section) {
  // Unlike the misc options, the path is not expanded and the plain TIniFile reads it.
  TIniFile ini(fileName);
  LoadRowsType = ini.ReadString(section, "LoadRowsType", "");
  LoadRows = ini.ReadInteger(section, "LoadRows", 0);
  SkipRows = ini.ReadInteger(section, "SkipRows", 0);
}

bool TConvertRowsSelectOptions::IsSame(const TDataConvertModel& other) const {
  const auto& that = SameClass<TConvertRowsSelectOptions>(other);
  return LoadRowsType == that.LoadRowsType && LoadRows == that.LoadRows &&
         SkipRows == that.SkipRows;
}

// Case-insensitive, so "Part", "PART" and "part" all restrict the rows; any other text, including
// empty, means all rows.
bool TConvertRowsSelectOptions::IsPart() const { return LowerCase(LoadRowsType) == "part"; }

void TConvertMiscOptions::SaveToFile(const std::string& fileName, const std::string& section) {
  TIniFile ini(fileName);
  ini.WriteInteger(section, "ErrorsToAllow", ErrorsToAllow);
  ini.WriteString(section, "LogFile", LogFile);
  // Written only when changed, so a session file of an older release reads the same.
  if (WriteThreads != 1) ini.WriteInteger(section, "WriteThreads", WriteThreads);
  // BulkLoad defaults to on, so only the off value is written; a file without the key loads as on.
  if (!BulkLoad) ini.WriteInteger(section, "BulkLoad", 0);
  // An existing key is rewritten even when false, so switching the option off after saving it on
  // takes effect on the next load.
  if (AcceptRounding || ini.ValueExists(section, "AcceptRounding")) {
    ini.WriteBool(section, "AcceptRounding", AcceptRounding);
  }
  // Off is written only over an earlier on, so the file never keeps a stale switch.
  if (Verify || ini.ValueExists(section, "Verify")) ini.WriteBool(section, "Verify", Verify);
  if (Resume || ini.ValueExists(section, "Resume")) ini.WriteBool(section, "Resume", Resume);

  // Same rule for the report file: an empty name is written only to clear an earlier one.
  if (!ReportFile.empty() || ini.ValueExists(section, "ReportFile")) {
    ini.WriteString(section, "ReportFile", ReportFile);
  }
  if (FailOnEmpty || ini.ValueExists(section, "FailOnEmpty")) {
    ini.WriteBool(section, "FailOnEmpty", FailOnEmpty);
  }
  if (DifferencesOnly || ini.ValueExists(section, "DifferencesOnly")) {
    ini.WriteBool(section, "DifferencesOnly", DifferencesOnly);
  }
  if (CompareOnly || ini.ValueExists(section, "CompareOnly")) {
    ini.WriteBool(section, "CompareOnly", CompareOnly);
  }
}

void TConvertMiscOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
  // The name is made absolute before opening, as the session file reader expects.
  TMyIniFile ini(ExpandFileName(fileName));
  ErrorsToAllow = ini.ReadInteger(section, "ErrorsToAllow", kDefaultErrorsToAllow);
  LogFile = ini.ReadString(section, "LogFile", "");
  // Trim lets " 4 " parse as 4; a missing key reads as "1".
  const std::string threads = Trim(ini.ReadString(section, "WriteThreads", "1"));
  WriteThreads = ParseWriteThreads(threads);
  // ParseWriteThreads returns 0 for every rejected text, for example "0", "17" or "4x", so the
  // load stops with a message naming the value, the section and the file.
  if (WriteThreads == 0) {
    throw Error("WriteThreads=" + threads + " in [" + section + "] of " + fileName +
                " must be a number from 1 to " + std::to_string(kMaxWriteThreads));
  }
  BulkLoad = ini.ReadBool(section, "BulkLoad", true);
  AcceptRounding = ini.ReadBool(section, "AcceptRounding", false);
  Verify = ini.ReadBool(section, "Verify", false);
  Resume = ini.ReadBool(section, "Resume", false);

  ReportFile = ini.ReadString(section, "ReportFile", "");
  FailOnEmpty = ini.ReadBool(section, "FailOnEmpty", false);
  DifferencesOnly = ini.ReadBool(section, "DifferencesOnly", false);
  CompareOnly = ini.ReadBool(section, "CompareOnly", false);
}

int TConvertMiscOptions::ParseWriteThreads(const std::string& text) {
  int threads = 0;
  // from_chars parses a decimal integer from the first character, without skipping blanks or
  // accepting a leading '+'.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), threads);
  // The whole text must be consumed: for "12abc" end stops at 'a', so the result is 0; an
  // overflowing number sets error and also gives 0.
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return 0;
  // Range check against 1..kMaxWriteThreads: "16" gives 16, while "17" and "-1" give 0.
  return threads >= 1 && threads <= kMaxWriteThreads ? threads : 0;
}

bool TConvertMiscOptions::IsSame(const TDataConvertModel& other) const {
  const auto& that = SameClass<TConvertMiscOptions>(other);
  return ErrorsToAllow == that.ErrorsToAllow && LogFile == that.LogFile &&
         WriteThreads == that.WriteThreads && BulkLoad == that.BulkLoad && Verify == that.Verify &&
         Resume == that.Resume && AcceptRounding == that.AcceptRounding &&
         ReportFile == that.ReportFile && FailOnEmpty == that.FailOnEmpty &&
         DifferencesOnly == that.DifferencesOnly && CompareOnly == that.CompareOnly;
}

}  // namespace ferrox
