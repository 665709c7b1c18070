#include "app/startup.h"

#include <csignal>
#include <memory>

#include "base/global_store.h"
#include "base/rtti_util.h"
#include "db/register_db_classes.h"
#include "engine/register_engine_classes.h"
#include "log/debug_helper.h"
#include "log/log.h"
#include "log/log_appender.h"
#include "logon/register_logon_classes.h"
#include "base/text.h"
#include "options/register_option_classes.h"
#include "options/task_session.h"
#include "parsing/mysql_date_format_parser.h"
#include "platform/config_ini.h"
#include "platform/locale_info.h"
#include "platform/settings_store.h"
#include "platform/stop_signal.h"

namespace ferrox {
namespace {

constexpr const char* kNotShowLaunch = "NotShowLaunch";

bool BooleanText(const std::string& text) {
  std::string value = LowerCase(Trim(text));
  return value == "-1" || value == "1" || value == "true" || value == "yes";
}

}  // namespace

TMemoryLogAppender& DebugLog() { return TDebugHelper::DebugLog(); }

bool ReadShowStartDialog(TSettingsStore& store) {
  auto value = store.ReadString(kProductRegistryKey, kNotShowLaunch);
  if (!value) {
    store.WriteString(kProductRegistryKey, kNotShowLaunch, "");
    return true;
  }
  return !BooleanText(*value);
}

void WriteShowStartDialog(TSettingsStore& store, bool show) {
  store.WriteString(kProductRegistryKey, kNotShowLaunch, show ? "0" : "-1");
}

void RegisterCoreClasses() {
  RegisterDBClasses();
  RegisterLogonClasses();
  RegisterEngineClasses();
  RegisterOptionClasses();
  TRttiUtil::RegisterClass<TMysqlDateFormatParser>();
}

void InitializeProcess() {
  InitProcessLocale();
  TDebugHelper::Attach();
  // A write to a closed pipe (a pager that quit, a peer that went away) is an error the code
  // reports, not a signal that ends the process.
  std::signal(SIGPIPE, SIG_IGN);
  // A run that is asked to end (kill, Ctrl+C, a logout) stops as Stop does and says how far it
  // got, instead of vanishing with its last transaction.
  InstallStopSignals();
  try {
    GlobalStore().Config = TConfigIni::Load(TConfigIni::DefaultPath());
  } catch (const std::exception& error) {
    // A home that is a file, read-only or missing must not stop a run: the defaults serve.
    GetLogger("Global").Log(
        TLogLevel::Warn,
        std::string("Cannot read config.ini, using the defaults: ") + error.what());
  }
  try {
    TSettingsStore store;
    GlobalStore().ShowStartDialog = ReadShowStartDialog(store);
  } catch (const std::exception& error) {
    GetLogger("Global").Debug(std::string("Cannot read the start dialog setting: ") + error.what());
  }
  RegisterCoreClasses();
}

}  // namespace ferrox
