// A home the program cannot write to (a file, a read-only folder, a path through a file, none
// at all) costs it its settings and recent files, never the run: no signal, a status, and the
// copy done.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cli_fixture.h"

namespace ferrox::testing {
namespace {

namespace fs = std::filesystem;

// Each test gets a 12-row source table "t" and an empty target table "t" from SetUp; the cases
// below differ only in the environment the program is started with.
class UnusableHome : public CliTest {
 protected:
  // Runs before each test, so the target starts empty; the loop in the first test empties it again
  // itself between cases.
  void SetUp() override {
    CreateSourceTable("t", 12);
    CreateTargetTable("t");
  }

  /// An environment with HOME and the XDG folders as given; an empty value leaves it unset.
  static std::vector<std::string> Environment(const std::string& home, const std::string& config,
                                              const std::string& documents) {
    // The three variables are added after what BaseEnvironment returns, so a variable left empty
    // here reaches the program only if BaseEnvironment already sets it.
    std::vector<std::string> environment = BaseEnvironment();
    if (!home.empty()) environment.push_back("HOME=" + home);
    if (!config.empty()) environment.push_back("XDG_CONFIG_HOME=" + config);
    if (!documents.empty()) environment.push_back("XDG_DOCUMENTS_DIR=" + documents);
    return environment;
  }
};

TEST_F(UnusableHome, HelpAndACopyStillRunAndTheLostRecentListIsAWarning) {
  const std::string plainFile = File("home-file");
  WriteFileText(plainFile, "not a folder");
  const std::string readOnly = File("read-only-home");
  fs::create_directories(readOnly);
  // Owner read and execute only: the folder can be listed and entered, but no file can be created
  // in it.
  fs::permissions(readOnly, fs::perms::owner_read | fs::perms::owner_exec);
  // The superuser writes into read-only folders all the same.
  const bool readOnlyBlocks = ::geteuid() != 0;
  // settingsBlocked says whether the recent files warning must appear for that case; for the
  // read-only folder it follows readOnlyBlocks.
  const struct {
    const char* name;
    std::vector<std::string> environment;
    bool settingsBlocked;
  } cases[] = {
      {"home is a file", Environment(plainFile, "", ""), true},
      {"home lies below a file", Environment(plainFile + "/home", "", ""), true},
      {"home is read-only", Environment(readOnly, "", ""), readOnlyBlocks},
      {"no home, settings below a file", Environment("", plainFile + "/config", File("documents")),
       true},
  };
  // One session file, written before the loop, serves every case; only the environment changes.
  const std::string session = WriteTableSession("copy.uld", "t", "t", BothLogonSections());
  for (const auto& c : cases) {
    // Puts the case's name into every failure message reported inside this iteration.
    SCOPED_TRACE(c.name);
    const ProgramRun help =
        WaitForProgram(StartProgram(FerroxExecutable(), {"--help"}, c.environment));
    EXPECT_EQ(help.ExitStatus, 0) << help.Output;
    EXPECT_NE(help.Output.find("Usage: mysqlferrox"), std::string::npos) << help.Output;

    // The target is emptied and the log removed so that the row comparison, the record count and
    // the warning check see only this case's run, not rows or lines left by the case before.
    target_.Connection().ExecSQL("delete from t");
    fs::remove(LogFile());
    const ProgramRun run = WaitForProgram(StartProgram(
        FerroxExecutable(), {"session=" + session, "logfile=" + LogFile()}, c.environment));
    const std::string log = LogText();
    EXPECT_EQ(run.ExitStatus, 0) << run.Output << log;
    EXPECT_TRUE(SameRows("t", "t")) << log;
    EXPECT_TRUE(HasOutputLine(log, "Total Convert Records: 12")) << log;
    EXPECT_EQ(log.find("[error]"), std::string::npos) << log;
    // The presence of the warning is compared with settingsBlocked, so the check fails both when
    // the warning is missing where the settings cannot be written and when it appears where they
    // can, as for the read-only folder run by the superuser.
    EXPECT_EQ(log.find("] [warn]\tCannot add \"" + session + "\" to the recent files list: ") !=
                  std::string::npos,
              c.settingsBlocked)
        << log;
  }
  // Gives the owner full rights again so the folder can be written to and removed after the test.
  fs::permissions(readOnly, fs::perms::owner_all);
}

// The session's source table "nope" does not exist, and no logfile is given, so the failure's
// message is looked for in the program's own output.
TEST_F(UnusableHome, AFailingRunEndsWithStatusOneAndAMessage) {
  const std::string plainFile = File("home-file");
  WriteFileText(plainFile, "not a folder");
  const std::string session = WriteTableSession("gone.uld", "nope", "t", BothLogonSections());
  const ProgramRun run = WaitForProgram(
      StartProgram(FerroxExecutable(), {"session=" + session}, Environment(plainFile, "", "")));
  EXPECT_EQ(run.ExitStatus, 1) << run.Output;
  EXPECT_NE(run.Output.find("nope' doesn't exist"), std::string::npos) << run.Output;
}

}  // namespace
}  // namespace ferrox::testing
