/*
 * Tests the application singleton: TMysqlFerrox::Create publishes one instance that the TApp,
 * TConvertApp and TDBConvertApp accessors all return, and fills the global store's factory
 * pointers, which FreeInstance clears again. Run is driven with stdout and stderr captured, to
 * check each mode's exit status and text and that the instance is gone afterwards. Other tests
 * cover how the application name comes from the executable path, the start log line, a window run
 * through a replaceable GuiRunner that writes exception.log, the environment info lines, and the
 * MySQL object factories of both sides. Each fixture registers the core classes in SetUp and frees
 * the instance in TearDown, so no test sees another's singleton.
 */
#include "app/app.h"

#include <gtest/gtest.h>

#include <functional>

#include "logon/db_object_factory.h"
#include "app/session_object_factory.h"
#include "app/startup.h"
#include "base/global_store.h"
#include "dac/connection.h"
#include "db/db_helper.h"
#include "log/log_appender.h"
#include "logon/db_logon_option.h"
#include "parsing/date_format_parser.h"
#include "platform/special_folders.h"
#include "support/test_env.h"

namespace ferrox {
namespace {

using Texts = std::vector<std::string>;

/// A generic application, not a converter: the class checks of the accessors.
class TPlainApp : public TApp {
 public:
  // Empty arguments and a fixed executable; RunGui returns success without doing anything.
  TPlainApp() : TApp({}, "/usr/bin/plain") {}
  int RunGui() override { return kExitSuccess; }
  // Exposes the protected PublishInstance so a test can install an application that is not a
  // converter.
  void Publish() { PublishInstance(); }
};

using testing::ErrorOf;

// Splits at each occurrence of the separator and keeps empty pieces; the text after the last
// separator is always appended, so "a\r\nb" gives {"a", "b"}, "" gives {""}, and the count is
// separators plus one.
Texts SplitLines(const std::string& text, const std::string& separator) {
  Texts lines;
  std::size_t start = 0;
  // Each step moves start past the separator just found before searching again, so a separator
  // longer than one character is never matched twice.
  for (auto end = text.find(separator); end != std::string::npos;
       start = end + separator.size(), end = text.find(separator, start)) {
    lines.push_back(text.substr(start, end - start));
  }
  lines.push_back(text.substr(start));
  return lines;
}

class AppTest : public ::testing::Test {
 protected:
  void SetUp() override { RegisterCoreClasses(); }

  // GuiRunner is reset as well, because one test installs a lambda that captures its locals by
  // reference and must not outlive that test.
  void TearDown() override {
    TMysqlFerrox::FreeInstance();
    TDBFerrox::GuiRunner() = nullptr;
  }

  /// Runs the application created with the arguments; returns its exit status.
  int RunWith(const Texts& arguments, const std::string& executable = "/usr/bin/mysqlferrox") {
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    // Run is called on the reference Create returns; the tests then check that Run has freed the
    // application.
    int status = TMysqlFerrox::Create(arguments, executable).Run();
    output_ = ::testing::internal::GetCapturedStdout();
    // Stderr is appended after stdout, so an expected text is found whichever stream printed it.
    output_ += ::testing::internal::GetCapturedStderr();
    return status;
  }

  testing::ScopedHome home_;
  std::string output_;
};

// With nothing published, each accessor raises a text naming its own class.
void ExpectNoApplication() {
  EXPECT_FALSE(TApp::HasInstance());
  EXPECT_FALSE(TApp::IsGuiMode());
  EXPECT_EQ(ErrorOf([] { TApp::Instance(); }), "TApp not create.");
  EXPECT_EQ(ErrorOf([] { TConvertApp::Instance(); }), "TConvertApp not create.");
  EXPECT_EQ(ErrorOf([] { TDBConvertApp::Instance(); }), "TDBConvertApp not create.");
}

TEST_F(AppTest, AccessorsRaiseBeforeCreationAndAfterFreeing) {
  ExpectNoApplication();
  TMysqlFerrox::Create({"a=1"}, "mysqlferrox");
  EXPECT_TRUE(TApp::HasInstance());
  TMysqlFerrox::FreeInstance();
  ExpectNoApplication();
}

TEST_F(AppTest, CreatePublishesOneApplicationAndFillsTheGlobalStore) {
  // Set to false first, so the later true check shows that Create sets it.
  GlobalStore().DateTimeAsText = false;
  TMysqlFerrox& app = TMysqlFerrox::Create({"session=a.uld"}, "/usr/local/bin/mysqlferrox");
  EXPECT_EQ(&TApp::Instance(), &app);
  EXPECT_EQ(&TConvertApp::Instance(), &app);
  EXPECT_EQ(&TDBConvertApp::Instance(), &app);
  EXPECT_EQ(app.AppName, "mysqlferrox");
  EXPECT_EQ(app.SourceDBType, "Mysql");
  EXPECT_EQ(app.DestDBType, "Mysql");
  EXPECT_FALSE(app.SharesDBObjectFactory());
  EXPECT_TRUE(app.IsCommandLineMode());
  EXPECT_FALSE(app.GuiMode);

  ASSERT_NE(app.SessionObjectFactory(), nullptr);
  EXPECT_EQ(GlobalStore().SessionObjectFactory, app.SessionObjectFactory());
  EXPECT_EQ(&GlobalStore().RequireSessionObjectFactory(), app.SessionObjectFactory());
  // The session factory maps the ".uld" extension to the one-to-one table kind.
  EXPECT_EQ(app.SessionObjectFactory()->GetConvertTypeOfExtension(".uld"), "TableToTable");
  EXPECT_TRUE(GlobalStore().DateTimeAsText);

  // Freeing clears the store's pointer, after which RequireSessionObjectFactory throws Error.
  TMysqlFerrox::FreeInstance();
  EXPECT_EQ(GlobalStore().SessionObjectFactory, nullptr);
  EXPECT_THROW(GlobalStore().RequireSessionObjectFactory(), Error);
}

TEST_F(AppTest, ASecondCreationAbortsAndLeavesTheFirst) {
  TMysqlFerrox& first = TMysqlFerrox::Create({"a=1"}, "/usr/bin/first");
  auto* factory = first.SessionObjectFactory();
  // A second Create throws AbortError and leaves the first application's name, arguments and
  // factory in place.
  EXPECT_THROW(TMysqlFerrox::Create({}, "/usr/bin/second"), AbortError);
  EXPECT_EQ(&TApp::Instance(), &first);
  EXPECT_EQ(first.AppName, "first");
  EXPECT_EQ(first.Arguments(), Texts{"a=1"});
  EXPECT_EQ(GlobalStore().SessionObjectFactory, factory);
}

TEST_F(AppTest, AccessorsCheckTheClassOfTheApplication) {
  auto* plain = new TPlainApp();
  plain->Publish();  // the singleton owns it from here
  EXPECT_EQ(&TApp::Instance(), plain);
  // An application exists, but it is not of these classes, so their accessors still raise.
  EXPECT_EQ(ErrorOf([] { TConvertApp::Instance(); }), "TConvertApp not create.");
  EXPECT_EQ(ErrorOf([] { TDBConvertApp::Instance(); }), "TDBConvertApp not create.");
  // Create aborts also when the published application is of another class.
  EXPECT_THROW(TMysqlFerrox::Create({}, "mysqlferrox"), AbortError);
  EXPECT_EQ(&TApp::Instance(), plain);
}

TEST_F(AppTest, AppNameDropsTheFirstLowerCaseExe) {
  // The name is the last path segment with the first lowercase ".exe" removed wherever it occurs:
  // "a.exe.exe" keeps its second one, "my.exerciser" loses it from the middle, upper or mixed case
  // stays, and "/dir.exe/tool" drops the directory before the search.
  const std::pair<const char*, const char*> cases[] = {
      {"mysqlferrox", "mysqlferrox"}, {"/usr/local/bin/mysqlferrox", "mysqlferrox"},
      {"tool.exe", "tool"},           {"/opt/x/tool.exe", "tool"},
      {"TOOL.EXE", "TOOL.EXE"},       {"Tool.Exe", "Tool.Exe"},
      {"a.exe.exe", "a.exe"},         {"my.exerciser", "myrciser"},
      {"/dir.exe/tool", "tool"},
  };
  for (const auto& [path, name] : cases) {
    EXPECT_EQ(TApp::AppNameOf(path), name) << path;
  }
}

// Unknown parameters and a known parameter with no session both give kExitUsage; each case checks
// afterwards that Run freed the instance, whatever the status.
TEST_F(AppTest, RunChoosesTheModeAndFreesTheApplication) {
  const struct {
    Texts arguments;
    int status;
    const char* output;
  } cases[] = {
      {{"--help"}, kExitSuccess, "Usage: mysqlferrox"},
      {{"-h"}, kExitSuccess, "Usage: mysqlferrox"},
      {{"anything=1"}, kExitUsage, "unknown parameter \"anything\""},
      {{"mysql_server=127.0.0.1"}, kExitUsage, "nothing to run"},
      // Without a window library the window run prints the usage text.
      {{}, kExitUsage, "Usage: mysqlferrox"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments.empty() ? "(none)" : c.arguments[0]);
    EXPECT_EQ(RunWith(c.arguments), c.status);
    EXPECT_NE(output_.find(c.output), std::string::npos) << output_;
    EXPECT_FALSE(TApp::HasInstance());
  }
}

TEST_F(AppTest, RunLogsStartWithTheAppName) {
  TMemoryLogAppender log;
  log.SetThresholdDebug();
  // The debug appender is added to the "Global" logger before Run, so it sees the first line,
  // which names the app as derived from the executable path: "tool" from tool.exe.
  GetLogger("Global").AddAppender(&log);
  RunWith({"--help"}, "/opt/bin/tool.exe");
  ASSERT_FALSE(log.Lines().empty());
  EXPECT_NE(log.Lines()[0].find("\t[debug]\tStart tool"), std::string::npos) << log.Lines()[0];
}

TEST_F(AppTest, WindowRunLogsErrorsToExceptionLogInTheAppNameFolder) {
  bool sawGuiMode = false;
  // An empty argument list chooses the window run, which calls this runner with the mode already
  // set; the handled exception goes to exception.log in the app-name folder, and the debug line
  // logged here stays out of it.
  TDBFerrox::GuiRunner() = [&](TDBFerrox& app) {
    sawGuiMode = TApp::IsGuiMode() && app.GuiMode;
    GetLogger("Global").Debug("quiet detail");
    app.HandleException("Something broke");
    return kExitSuccess;
  };
  EXPECT_EQ(RunWith({}, "/opt/bin/Tool.EXE"), kExitSuccess);
  EXPECT_TRUE(sawGuiMode);
  // The capitalised extension stays part of the name, and so of the folder.
  const std::string log = testing::ReadFileText(AppDataRoot() + "/Tool.EXE/exception.log");
  // Error lines in the file end with CRLF.
  EXPECT_NE(log.find("] [error]\tSomething broke\r\n"), std::string::npos) << log;
  EXPECT_EQ(log.find("quiet detail"), std::string::npos) << log;
}

TEST_F(AppTest, EnvironmentInfoNamesLanguageAndDecimalSeparator) {
  TMysqlFerrox& app = TMysqlFerrox::Create({"a=1"}, "mysqlferrox");
  const std::string info = app.GetEnvironmentInfo();
  const Texts lines = SplitLines(info, "\r\n");
  ASSERT_EQ(lines.size(), 3u) << info;
  EXPECT_FALSE(lines[0].empty());
  EXPECT_EQ(lines[1].rfind("System Language: ", 0), 0u) << lines[1];
  EXPECT_GT(lines[1].size(), std::string("System Language: ").size());
  EXPECT_EQ(lines[2].rfind("System Decimal Separator: ", 0), 0u) << lines[2];
  EXPECT_GT(lines[2].size(), std::string("System Decimal Separator: ").size());
  // Splitting at "\n" also gives three lines, so every "\n" in the text is preceded by "\r".
  EXPECT_EQ(SplitLines(info, "\n").size(), 3u) << "a line break without CR";
}

}  // namespace
}  // namespace ferrox

namespace ferrox {
namespace {

class AppFactoriesTest : public ::testing::Test {
 protected:
  void SetUp() override { RegisterCoreClasses(); }
  // Only the instance is freed, since this fixture never sets GuiRunner.
  void TearDown() override { TMysqlFerrox::FreeInstance(); }
  testing::ScopedHome home_;
};

TEST_F(AppFactoriesTest, BothSidesAreMysqlWithSeparateFactoriesAndConnections) {
  // Create accepts an unknown parameter; only Run reports it.
  auto& app = TMysqlFerrox::Create({"anything=1"}, "/usr/bin/mysqlferrox");
  ASSERT_NE(app.SourceDBObjectFactory(), nullptr);
  ASSERT_NE(app.DestDBObjectFactory(), nullptr);
  EXPECT_NE(app.SourceDBObjectFactory(), app.DestDBObjectFactory());
  EXPECT_NE(&app.SourceDBObjectFactory()->GetConnection(),
            &app.DestDBObjectFactory()->GetConnection());
  EXPECT_EQ(app.SourceDBObjectFactory()->GetDBType(), "Mysql");
  EXPECT_EQ(app.SourceDBConvertObjectFactory()->Connection(),
            &app.SourceDBObjectFactory()->GetConnection());
  EXPECT_EQ(app.DestDBConvertObjectFactory()->GetDBType(), "Mysql");
  EXPECT_EQ(GlobalStore().SourceDBObjectFactory, app.SourceDBObjectFactory());
  EXPECT_EQ(GlobalStore().DestDBConvertObjectFactory, app.DestDBConvertObjectFactory());
  EXPECT_EQ(app.DescribeSourceDB(), "") << "an unconnected side describes nothing";
}

TEST_F(AppFactoriesTest, FactoryCreatesTheMysqlClassesByName) {
  // The type name is matched regardless of case: "MySQL", "Mysql" and "mysql" all resolve.
  EXPECT_EQ(TDBObjectFactory::NewDBHelper("MySQL")->ClassName(), "TMysqlDBHelper");
  EXPECT_EQ(TDBObjectFactory::NewDBLogonOption("Mysql")->ClassName(), "TMysqlDBLogonOption");
  EXPECT_EQ(TDBConvertObjectFactory::NewDateFormatParser("mysql")->ClassName(),
            "TMysqlDateFormatParser");
}

TEST_F(AppFactoriesTest, ReadBufferOutsideItsRangeFallsBackToFifty) {
  // The store is shared by all tests, so the configured value is saved and restored; 0, -3 and
  // 70000 fall back to 50, while 200 is kept.
  const int saved = GlobalStore().Config.ReadBuffer;
  for (auto [configured, used] : {std::pair{0, 50}, {70000, 50}, {-3, 50}, {200, 200}}) {
    GlobalStore().Config.ReadBuffer = configured;
    EXPECT_EQ(TDBConvertObjectFactory::ReadBufferSize(), used) << configured;
  }
  GlobalStore().Config.ReadBuffer = saved;
}

}  // namespace
}  // namespace ferrox
