#include "platform/config_ini.h"

#include "platform/ini_file.h"
#include "platform/special_folders.h"

namespace ferrox {
namespace {

constexpr int kDefaultReadBuffer = 50;
constexpr int kMaxReadBuffer = 65535;

}  // namespace

TConfigIni TConfigIni::Load(const std::string& fileName) {
  TIniFile file(fileName);
  TConfigIni config;
  std::int64_t readBuffer = file.ReadInteger("DBRead", "ReadBuffer", kDefaultReadBuffer);
  if (readBuffer == kDefaultReadBuffer) {
    readBuffer = file.ReadInteger("Unload", "ReadBuffer", kDefaultReadBuffer);
  }
  config.ReadBuffer = (readBuffer < 1 || readBuffer > kMaxReadBuffer)
                          ? kDefaultReadBuffer
                          : static_cast<int>(readBuffer);
  config.DefaultFieldType = file.ReadString("DBImport", "DefaultFieldType", "");
  config.PassPhrase = file.ReadString("Security", "PassPhrase", "");
  if (config.PassPhrase.empty()) config.PassPhrase = kDefaultPassPhrase;
  return config;
}

std::string TConfigIni::DefaultPath() { return GetAppDataFolder("MysqlFerrox") + "config.ini"; }

}  // namespace ferrox
