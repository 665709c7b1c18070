#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/rtti_util.h"

namespace ferrox {

class TConvertSessionObjectFactory;
class TDBLogonOption;
class TLogonBatchFileCreator;
class TFileLogAppender;
class TMemoryLogAppender;
class TDBObjectFactory;
class TDBConvertObjectFactory;

/// Exit statuses of the process: everything done, something failed or copied partly, the
/// arguments could not be used.
enum TExitStatus : int { kExitSuccess = 0, kExitFailure = 1, kExitUsage = 2 };

/// The generic application: chooses the run mode, holds the exception hook and the log
/// appenders of the window run. Exactly one application object exists per process.
class TApp : public TObject {
 public:
  ~TApp() override;

  /// The application object; raises "TApp not create." when there is none.
  static TApp& Instance();
  static bool HasInstance();
  /// True when the application exists and its window run has begun.
  static bool IsGuiMode();

  bool GuiMode = false;
  std::string AppName;

  virtual bool IsCommandLineMode() const { return !arguments_.empty(); }
  /// Runs the chosen mode and returns the process exit status.
  virtual int Run();
  /// Runs the command line; returns the exit status (the generic application has none).
  virtual int RunCommandLine() { return kExitUsage; }
  virtual int RunGui() = 0;
  /// Operating system, language and decimal separator, lines joined by CR LF.
  virtual std::string GetEnvironmentInfo() const;
  /// The exception hook: logs the message on "Global" and, in the window run, shows it in the
  /// error dialog, then clears the error log of TExceptionStat.
  void HandleException(const std::string& message);
  /// The error dialog, installed by the window library ("Error Message" with screenshot and
  /// log); without one, messages go to standard error.
  static std::function<void(const std::string&)>& ErrorDialog();
  /// The error log of the window run (errors only, TExceptionStat's); none outside it.
  static TMemoryLogAppender* ErrorLog();
  /// "exception.log" in the application-data folder named after AppName: the file the window
  /// run logs its errors to. Creates the folder; throws "Cannot create \"...\"" when it cannot.
  std::string ExceptionLogFile() const;

  const std::vector<std::string>& Arguments() const { return arguments_; }

  /// The executable's file name with its first ".exe" (exact case) removed.
  static std::string AppNameOf(const std::string& executablePath);

 protected:
  TApp(std::vector<std::string> arguments, const std::string& executablePath);
  void PublishInstance();

  std::vector<std::string> arguments_;
  std::unique_ptr<TFileLogAppender> errorLogAppender_;
};

/// A converter with sessions: owns the session object factory, the database factories and the
/// batch file creator.
class TConvertApp : public TApp {
 public:
  ~TConvertApp() override;
  /// Raises "TConvertApp not create." when there is no such application.
  static TConvertApp& Instance();

  TConvertSessionObjectFactory* SessionObjectFactory() const { return sessionObjectFactory_.get(); }
  /// Makes batch files over the two sides' connection options (the window's "Create Batch
  /// File" and "Save && Make Batch File").
  TLogonBatchFileCreator* BatchFileCreator() const { return batchFileCreator_.get(); }
  int Run() override;
  virtual bool ReadsDateTimeAsText() const { return false; }
  /// The connection options of the source side's logon handler; none without a source side.
  virtual TDBLogonOption* GetSourceLogonOption() const = 0;
  /// The connection options of the target side's logon handler; none without a target side.
  virtual TDBLogonOption* GetDestLogonOption() const = 0;

 protected:
  using TApp::TApp;
  /// Construction steps that need the derived class's virtual operations: factories, global
  /// store. A failure is shown and turned into a silent abort.
  void Construct();
  virtual void CreateSessionObjectFactory() = 0;
  virtual void CreateDBObjectFactories() = 0;
  virtual void FreeDBObjectFactories() = 0;

  std::unique_ptr<TConvertSessionObjectFactory> sessionObjectFactory_;
  std::unique_ptr<TLogonBatchFileCreator> batchFileCreator_;
};

/// A converter between two databases: one database factory per side.
class TDBConvertApp : public TConvertApp {
 public:
  ~TDBConvertApp() override;
  /// Raises "TDBConvertApp not create." when there is no such application.
  static TDBConvertApp& Instance();

  std::string SourceDBType;
  std::string DestDBType;

  int RunCommandLine() override;
  std::string GetEnvironmentInfo() const override;
  TDBLogonOption* GetSourceLogonOption() const override;
  TDBLogonOption* GetDestLogonOption() const override;
  virtual bool SharesDBObjectFactory() const { return false; }

  TDBObjectFactory* SourceDBObjectFactory() const { return sourceDBObjectFactory_.get(); }
  TDBObjectFactory* DestDBObjectFactory() const;
  TDBConvertObjectFactory* SourceDBConvertObjectFactory() const {
    return sourceDBConvertObjectFactory_.get();
  }
  TDBConvertObjectFactory* DestDBConvertObjectFactory() const {
    return destDBConvertObjectFactory_.get();
  }
  /// "DB Type: " + type + line break + "Version: " + server version of an open side; else empty.
  std::string DescribeSourceDB() const;
  std::string DescribeDestDB() const;

 protected:
  using TConvertApp::TConvertApp;
  void CreateDBObjectFactories() override;
  void FreeDBObjectFactories() override;
  virtual void GetSourceDBType() {}
  virtual void GetDestDBType() {}

 private:
  std::unique_ptr<TDBObjectFactory> sourceDBObjectFactory_;
  std::unique_ptr<TDBObjectFactory> destDBObjectFactory_;  ///< empty when shared
  std::unique_ptr<TDBConvertObjectFactory> sourceDBConvertObjectFactory_;
  std::unique_ptr<TDBConvertObjectFactory> destDBConvertObjectFactory_;
};

/// Copying between two databases of one type, named by the product name before "Ferrox".
class TDBFerrox : public TDBConvertApp {
 public:
  bool ReadsDateTimeAsText() const override { return true; }
  int RunGui() override;

  /// Installed by the window library when it is linked in; without it the window run only
  /// prints the usage text.
  static std::function<int(TDBFerrox&)>& GuiRunner();

 protected:
  using TDBConvertApp::TDBConvertApp;
  void CreateSessionObjectFactory() override;
  void GetSourceDBType() override;
  void GetDestDBType() override;
  static constexpr const char* kProductName = "MysqlFerrox";
};

/// The MySQL product.
class TMysqlFerrox : public TDBFerrox {
 public:
  /// Creates the application on first call; a second creation aborts silently.
  static TMysqlFerrox& Create(std::vector<std::string> arguments,
                              const std::string& executablePath);
  /// Frees the application (Run does this at its end).
  static void FreeInstance();

 private:
  using TDBFerrox::TDBFerrox;
};

}  // namespace ferrox
