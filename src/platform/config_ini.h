#pragma once

#include <string>

namespace ferrox {

/// The built-in pass phrase of the password cipher, used when "config.ini" names none, so
/// files written with it stay readable.
inline constexpr const char* kDefaultPassPhrase = "52397";
inline constexpr const char* kDefaultHomepage = "https://example.org/mysqlferrox";
inline constexpr const char* kDefaultSupportEmail = "support@example.org";

/// The per-user tuning file "config.ini" in GetAppDataFolder("MysqlFerrox"), read once at start.
struct TConfigIni {
  /// Rows fetched per round trip: "DBRead"/"ReadBuffer"; when that yields 50 (missing or 50),
  /// "Unload"/"ReadBuffer" instead (default 50). 0 or less, or above 65535, counts as 50.
  int ReadBuffer = 50;
  /// "DBImport"/"DefaultFieldType": the default column type of table creation; empty when absent.
  std::string DefaultFieldType;
  /// "Security"/"PassPhrase": the password cipher's pass phrase; empty or absent gives the default.
  std::string PassPhrase = kDefaultPassPhrase;
  /// "SSH"/"KeepAliveSeconds" and "SSH"/"KeepAliveCountMax": an SSH tunnel asks a server that
  /// has sent nothing for KeepAliveSeconds for an answer, and gives it up after
  /// KeepAliveCountMax such intervals in a row (defaults 20 and 4: within 100 seconds).
  /// Values below 1 count as 1.
  int SSHKeepAliveSeconds = 20;
  int SSHKeepAliveCountMax = 4;
  /// "DBConnection"/"ReadTimeout" and "WriteTimeout": seconds a database session waits for the
  /// server to answer or to take what is sent before it counts as lost (defaults 3600 and 600,
  /// long enough for any statement a healthy server is still working on; 0 waits for ever).
  int DBReadTimeoutSeconds = 3600;
  int DBWriteTimeoutSeconds = 600;
  /// "Report"/"Endpoint": the web address error reports are posted to. Empty (the default)
  /// sends them nowhere: "Send Report" saves them in the application-data folder instead.
  std::string ReportEndpoint;
  /// "Product"/"Homepage" and "Product"/"SupportEmail": where "Homepage" and "Support Email"
  /// of the Help menu lead.
  std::string Homepage = kDefaultHomepage;
  std::string SupportEmail = kDefaultSupportEmail;

  /// Reads the file; a missing file gives the defaults.
  static TConfigIni Load(const std::string& fileName);
  /// GetAppDataFolder("MysqlFerrox") + "config.ini" (creates the folder).
  static std::string DefaultPath();
};

}  // namespace ferrox
