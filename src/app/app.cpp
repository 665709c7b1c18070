/*
 * Keeps one application object per process and runs it. TMysqlFerrox::Create allocates the object,
 * hands it to a process-wide slot and then calls Construct, which builds the session factory, the
 * source and destination DB factories and the batch file creator, and records them in GlobalStore.
 * TApp::Run sends control either to the command line or to the GUI, and in GUI mode it wraps the
 * GUI in an error-only log appender and exception statistics. FreeInstance empties the slot, and
 * the destructors then clear the GlobalStore pointers. Instance() throws before Create and after
 * FreeInstance.
 */
#include "app/app.h"

#include <sys/utsname.h>

#include <cstdio>
#include <fstream>
#include <iostream>

#include "app/command_line.h"
#include "app/db_ferrox_session_object_factory.h"
#include "logon/db_object_factory.h"
#include "base/global_store.h"
#include "batch/batch_file_creator.h"
#include "dac/connection.h"
#include "log/exception_stat.h"
#include "log/log.h"
#include "log/log_appender.h"
#include "logon/db_logon.h"
#include "platform/locale_info.h"
#include "platform/special_folders.h"

namespace ferrox {
namespace {

// The function-local static is created on first use and owns the application, so resetting it
// destroys the application.
std::unique_ptr<TApp>& InstanceSlot() {
  static std::unique_ptr<TApp> instance;
  return instance;
}

// The operating system's own description, e.g. "Debian GNU/Linux 12 (bookworm), Linux 6.1".
std::string OperatingSystemDescription() {
  // Stays "Linux" when /etc/os-release is missing or has no PRETTY_NAME line. If the line appears
  // more than once, the last one wins.
  std::string description = "Linux";
  std::ifstream osRelease("/etc/os-release");
  std::string line;
  while (std::getline(osRelease, line)) {
    if (line.rfind("PRETTY_NAME=", 0) == 0) {
      description = line.substr(12);
      if (description.size() >= 2 && description.front() == '"') {
        // Drops the first and last characters, so PRETTY_NAME="Debian GNU/Linux 12" gives Debian
        // GNU/Linux 12.
        description = description.substr(1, description.size() - 2);
      }
    }
  }
  utsname system{};
  // Adds, for example, ", Linux 6.1.0 x86_64", and adds nothing if uname fails.
  if (uname(&system) == 0) {
    description += std::string(", ") + system.sysname + " " + system.release + " " + system.machine;
  }
  return description;
}

}  // namespace

TApp::TApp(std::vector<std::string> arguments, const std::string& executablePath)
    : AppName(AppNameOf(executablePath)), arguments_(std::move(arguments)) {}

TApp::~TApp() = default;

// Only '/' separates path parts. "/usr/bin/mysqlferrox" gives "mysqlferrox", "dir/app.exe" gives
// "app", and the first ".exe" is removed wherever it appears.
std::string TApp::AppNameOf(const std::string& executablePath) {
  auto slash = executablePath.find_last_of('/');
  std::string name = slash == std::string::npos ? executablePath : executablePath.substr(slash + 1);
  auto exe = name.find(".exe");
  if (exe != std::string::npos) name.erase(exe, 4);
  return name;
}

TApp& TApp::Instance() {
  if (!InstanceSlot()) throw Error("TApp not create.");
  return *InstanceSlot();
}

bool TApp::HasInstance() { return InstanceSlot() != nullptr; }

bool TApp::IsGuiMode() { return HasInstance() && InstanceSlot()->GuiMode; }

// The slot takes ownership of this, so the object must come from new. A second publish throws
// AbortError, which keeps one application per process.
void TApp::PublishInstance() {
  if (InstanceSlot()) throw AbortError();
  InstanceSlot().reset(this);
}

// Command-line failures become kExitFailure rather than escaping Run. GuiMode is set before
// RunGui, so HandleException shows dialogs only for the GUI. The appender is removed before it is
// reset, so the logger is not left holding a freed pointer.
int TApp::Run() {
  GetLogger("Global").Debug("Start " + AppName);
  if (IsCommandLineMode()) {
    try {
      return RunCommandLine();
    } catch (const std::exception& error) {
      // The command line reports its own failures; what escapes it still reaches the user.
      GetLogger("Global").Debug(error.what());
      std::cerr << "mysqlferrox: " << error.what() << '\n';
      return kExitFailure;
    }
  }
  GuiMode = true;
  errorLogAppender_ = std::make_unique<TFileLogAppender>(ExceptionLogFile());
  errorLogAppender_->SetThresholdError();
  GetLogger("Global").AddAppender(errorLogAppender_.get());
  TExceptionStat::Start();
  int status = RunGui();
  TExceptionStat::Stop();
  GetLogger("Global").RemoveAppender(errorLogAppender_.get());
  errorLogAppender_.reset();
  return status;
}

std::string TApp::GetEnvironmentInfo() const {
  const TLocaleInfo& locale = CurrentLocale();
  return OperatingSystemDescription() + "\r\nSystem Language: " + locale.LanguageName +
         "\r\nSystem Decimal Separator: " + locale.DecimalSeparator;
}

// The message is always logged. It is shown only in GUI mode, and it goes to stderr when no dialog
// hook is installed. The collected errors are cleared afterwards in either mode.
void TApp::HandleException(const std::string& message) {
  GetLogger("Global").Error(message);
  if (GuiMode) {
    if (ErrorDialog()) {
      ErrorDialog()(message);
    } else {
      std::cerr << message << '\n';
    }
  }
  TExceptionStat::ClearErrors();
}

TMemoryLogAppender* TApp::ErrorLog() { return TExceptionStat::ErrorLog(); }

// The folder string is joined to the file name without adding a separator.
std::string TApp::ExceptionLogFile() const { return GetAppDataFolder(AppName) + "exception.log"; }

// The hook is empty until other code assigns it, and HandleException checks it before each call.
std::function<void(const std::string&)>& TApp::ErrorDialog() {
  static std::function<void(const std::string&)> dialog;
  return dialog;
}

// The factory is destroyed first and the global pointer is nulled after, so GlobalStore does not
// keep its address.
TConvertApp::~TConvertApp() {
  sessionObjectFactory_.reset();
  GlobalStore().SessionObjectFactory = nullptr;
  batchFileCreator_.reset();
}

TConvertApp& TConvertApp::Instance() {
  auto* app = HasInstance() ? dynamic_cast<TConvertApp*>(&TApp::Instance()) : nullptr;
  if (!app) throw Error("TConvertApp not create.");
  return *app;
}

// The DB factories must exist before the batch file creator, which takes their logon options.
// AbortError passes through unchanged. Any other failure is printed, logged and turned into
// AbortError, so Create's caller sees one type.
void TConvertApp::Construct() {
  try {
    CreateSessionObjectFactory();
    CreateDBObjectFactories();
    GlobalStore().SessionObjectFactory = sessionObjectFactory_.get();
    GlobalStore().DateTimeAsText = ReadsDateTimeAsText();
    batchFileCreator_ =
        std::make_unique<TLogonBatchFileCreator>(GetSourceLogonOption(), GetDestLogonOption());
  } catch (const AbortError&) {
    throw;
  } catch (const std::exception& error) {
    // No window exists yet, so the message goes where a user of either mode sees it.
    std::cerr << "Error Message: " << error.what() << '\n';
    GetLogger("Global").Error(error.what());
    throw AbortError();
  }
}

int TConvertApp::Run() {
  int status = TApp::Run();
  // FreeInstance destroys this object, so after it only the local status is used.
  TMysqlFerrox::FreeInstance();
  return status;
}

TDBConvertApp::~TDBConvertApp() { FreeDBObjectFactories(); }

TDBConvertApp& TDBConvertApp::Instance() {
  auto* app = HasInstance() ? dynamic_cast<TDBConvertApp*>(&TApp::Instance()) : nullptr;
  if (!app) throw Error("TDBConvertApp not create.");
  return *app;
}

// The two Get...DBType calls fill SourceDBType and DestDBType first. A DB factory is created only
// for a non-empty type, and the destination one only when it is not shared. Convert factories are
// always created, and each is linked to its side's connection when that side has a factory.
void TDBConvertApp::CreateDBObjectFactories() {
  GetSourceDBType();
  GetDestDBType();
  if (!SourceDBType.empty()) {
    sourceDBObjectFactory_ = std::make_unique<TDBObjectFactory>(SourceDBType);
  }
  if (!SharesDBObjectFactory() && !DestDBType.empty()) {
    destDBObjectFactory_ = std::make_unique<TDBObjectFactory>(DestDBType);
  }
  sourceDBConvertObjectFactory_ = std::make_unique<TDBConvertObjectFactory>(SourceDBType);
  destDBConvertObjectFactory_ = std::make_unique<TDBConvertObjectFactory>(DestDBType);
  if (sourceDBObjectFactory_) {
    sourceDBConvertObjectFactory_->SetConnection(&sourceDBObjectFactory_->GetConnection());
  }
  if (DestDBObjectFactory()) {
    destDBConvertObjectFactory_->SetConnection(&DestDBObjectFactory()->GetConnection());
  }
  auto& store = GlobalStore();
  store.SourceDBObjectFactory = sourceDBObjectFactory_.get();
  store.DestDBObjectFactory = DestDBObjectFactory();
  store.SourceDBConvertObjectFactory = sourceDBConvertObjectFactory_.get();
  store.DestDBConvertObjectFactory = destDBConvertObjectFactory_.get();
}

void TDBConvertApp::FreeDBObjectFactories() {
  // The global pointers are cleared before the factories are destroyed, so GlobalStore never
  // points at freed objects.
  auto& store = GlobalStore();
  store.SourceDBObjectFactory = nullptr;
  store.DestDBObjectFactory = nullptr;
  store.SourceDBConvertObjectFactory = nullptr;
  store.DestDBConvertObjectFactory = nullptr;
  sourceDBObjectFactory_.reset();
  destDBObjectFactory_.reset();
  sourceDBConvertObjectFactory_.reset();
  destDBConvertObjectFactory_.reset();
}

TDBObjectFactory* TDBConvertApp::DestDBObjectFactory() const {
  // When the factory is shared, the destination is the source's factory object itself.
  return SharesDBObjectFactory() ? sourceDBObjectFactory_.get() : destDBObjectFactory_.get();
}

namespace {

std::string DescribeSide(const TDBObjectFactory* factory) {
  // Returns an empty string when there is no factory or it is not connected.
  if (!factory || !factory->GetConnection().Connected()) return "";
  return "DB Type: " + factory->GetDBType() +
         "\r\nVersion: " + factory->GetConnection().ServerVersion();
}

}  // namespace

std::string TDBConvertApp::DescribeSourceDB() const {
  return DescribeSide(sourceDBObjectFactory_.get());
}

std::string TDBConvertApp::DescribeDestDB() const { return DescribeSide(DestDBObjectFactory()); }

int TDBConvertApp::RunCommandLine() {
  // Passes raw pointers that stay owned here. The source pointer is null when SourceDBType was
  // empty.
  TDBConvertCmdLineProcessor processor(*sessionObjectFactory_, sourceDBObjectFactory_.get(),
                                       DestDBObjectFactory());
  return processor.Run(arguments_);
}

TDBLogonOption* TDBConvertApp::GetSourceLogonOption() const {
  auto* factory = sourceDBObjectFactory_.get();
  return factory ? &factory->GetLogon().GetLogonOption() : nullptr;
}

TDBLogonOption* TDBConvertApp::GetDestLogonOption() const {
  auto* factory = DestDBObjectFactory();
  return factory ? &factory->GetLogon().GetLogonOption() : nullptr;
}

std::string TDBConvertApp::GetEnvironmentInfo() const {
  std::string info = TApp::GetEnvironmentInfo();
  auto* source = sourceDBObjectFactory_.get();
  // Only connected sides are listed. With a shared factory, the same server appears as both source
  // and destination.
  if (source && source->GetConnection().Connected()) {
    info += "\r\nSource DB Version: " + source->GetConnection().ServerVersion();
  }
  auto* dest = DestDBObjectFactory();
  if (dest && dest->GetConnection().Connected()) {
    info += "\r\nDest DB Version: " + dest->GetConnection().ServerVersion();
  }
  return info;
}

std::function<int(TDBFerrox&)>& TDBFerrox::GuiRunner() {
  static std::function<int(TDBFerrox&)> runner;
  return runner;
}

int TDBFerrox::RunGui() {
  // With no GUI runner installed, the usage text is printed and kExitUsage is returned.
  if (GuiRunner()) return GuiRunner()(*this);
  std::cerr << UsageText();
  return kExitUsage;
}

void TDBFerrox::CreateSessionObjectFactory() {
  sessionObjectFactory_ = std::make_unique<TDBFerroxSessionObjectFactory>();
}

void TDBFerrox::GetSourceDBType() {
  std::string product = kProductName;
  // Keeps kProductName up to "Ferrox", so "MysqlFerrox" gives "Mysql". Without "Ferrox", find
  // returns npos and the whole name is kept.
  SourceDBType = product.substr(0, product.find("Ferrox"));
}

void TDBFerrox::GetDestDBType() {
  std::string product = kProductName;
  DestDBType = product.substr(0, product.find("Ferrox"));
}

TMysqlFerrox& TMysqlFerrox::Create(std::vector<std::string> arguments,
                                   const std::string& executablePath) {
  // The object is published before Construct, so if Construct throws the slot already owns it.
  // FreeInstance then deletes it and the exception is rethrown.
  if (HasInstance()) throw AbortError();
  auto* app = new TMysqlFerrox(std::move(arguments), executablePath);
  app->PublishInstance();
  try {
    app->Construct();
  } catch (...) {
    FreeInstance();
    throw;
  }
  return *app;
}

// Destroys the application, whose destructors free the DB factories and the session factory and
// clear their GlobalStore pointers.
void TMysqlFerrox::FreeInstance() { InstanceSlot().reset(); }

}  // namespace ferrox
