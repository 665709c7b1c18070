/*
 * Reads the per-user settings file through TIniFile into a TConfigIni. A missing key keeps the
 * value already in the struct. An out-of-range read buffer falls back to 50, an empty string for
 * the pass phrase, homepage or support address falls back to its built-in value, and keep-alive
 * and timeout values are clamped to at most one day.
 */
#include "platform/config_ini.h"

#include <algorithm>

#include "platform/ini_file.h"
#include "platform/special_folders.h"

namespace ferrox {
namespace {

constexpr int kDefaultReadBuffer = 50;
constexpr int kMaxReadBuffer = 65535;

/// value kept between least and a day's seconds.
int Bounded(std::int64_t value, int least) {
  constexpr std::int64_t kDay = 24 * 60 * 60;
  // The clamp works on the 64-bit value before narrowing, so large values cannot wrap. For
  // example, Bounded(0, 1) gives 1 and Bounded(100000, 0) gives 86400.
  return static_cast<int>(std::clamp<std::int64_t>(value, least, kDay));
}

}  // namespace

TConfigIni TConfigIni::Load(const std::string& fileName) {
  TIniFile file(fileName);
  TConfigIni config;
  std::int64_t readBuffer = file.ReadInteger("DBRead", "ReadBuffer", kDefaultReadBuffer);
  // A "DBRead" value of exactly 50 cannot be told apart from an absent key. So with "DBRead" at 50
  // and "Unload" at 200, the result is 200.
  if (readBuffer == kDefaultReadBuffer) {
    readBuffer = file.ReadInteger("Unload", "ReadBuffer", kDefaultReadBuffer);
  }
  // The range is checked on the 64-bit value before the cast, so a value such as 70000 falls back
  // to 50 instead of being truncated.
  config.ReadBuffer = (readBuffer < 1 || readBuffer > kMaxReadBuffer)
                          ? kDefaultReadBuffer
                          : static_cast<int>(readBuffer);
  config.DefaultFieldType = file.ReadString("DBImport", "DefaultFieldType", "");
  config.PassPhrase = file.ReadString("Security", "PassPhrase", "");
  if (config.PassPhrase.empty()) config.PassPhrase = kDefaultPassPhrase;
  config.SSHKeepAliveSeconds =
      Bounded(file.ReadInteger("SSH", "KeepAliveSeconds", config.SSHKeepAliveSeconds), 1);
  config.SSHKeepAliveCountMax =
      Bounded(file.ReadInteger("SSH", "KeepAliveCountMax", config.SSHKeepAliveCountMax), 1);
  config.DBReadTimeoutSeconds =
      Bounded(file.ReadInteger("DBConnection", "ReadTimeout", config.DBReadTimeoutSeconds), 0);
  config.DBWriteTimeoutSeconds =
      Bounded(file.ReadInteger("DBConnection", "WriteTimeout", config.DBWriteTimeoutSeconds), 0);
  config.ReportEndpoint = file.ReadString("Report", "Endpoint", "");
  config.Homepage = file.ReadString("Product", "Homepage", "");
  if (config.Homepage.empty()) config.Homepage = kDefaultHomepage;
  config.SupportEmail = file.ReadString("Product", "SupportEmail", "");
  if (config.SupportEmail.empty()) config.SupportEmail = kDefaultSupportEmail;
  return config;
}

std::string TConfigIni::DefaultPath() { return GetAppDataFolder("MysqlFerrox") + "config.ini"; }

}  // namespace ferrox
