#pragma once

#include <string>

namespace ferrox {

/// The built-in pass phrase of the password cipher, used when "config.ini" names none, so
/// files written with it stay readable.
inline constexpr const char* kDefaultPassPhrase = "52397";

/// The per-user tuning file "config.ini" in GetAppDataFolder("MysqlFerrox"), read once at start.
struct TConfigIni {
  /// Rows fetched per round trip: "DBRead"/"ReadBuffer"; when that yields 50 (missing or 50),
  /// "Unload"/"ReadBuffer" instead (default 50). 0 or less, or above 65535, counts as 50.
  int ReadBuffer = 50;
  /// "DBImport"/"DefaultFieldType": the default column type of table creation; empty when absent.
  std::string DefaultFieldType;
  /// "Security"/"PassPhrase": the password cipher's pass phrase; empty or absent gives the default.
  std::string PassPhrase = kDefaultPassPhrase;

  /// Reads the file; a missing file gives the defaults.
  static TConfigIni Load(const std::string& fileName);
  /// GetAppDataFolder("MysqlFerrox") + "config.ini" (creates the folder).
  static std::string DefaultPath();
};

}  // namespace ferrox
