// Arguments the program refuses or answers without running anything: the built program started
// as a user starts it, its two output streams read apart.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "program_runner.h"
#include "support/test_env.h"

namespace ferrox::testing {
namespace {

using Args = std::vector<std::string>;

// The program's run with only one of its streams kept: the shell sends the other to /dev/null.
ProgramRun RunKeeping(const char* discarded, const Args& arguments, const TempDir& home) {
  // The shell passes the executable as $0 and the test's arguments as "$@". exec replaces the
  // shell, so the exit status is the program's own. discarded is a redirection such as "2>" or
  // ">", so the stream it names goes to /dev/null.
  Args shellArguments = {"-c", std::string("exec \"$0\" \"$@\" ") + discarded + "/dev/null",
                         FerroxExecutable()};
  shellArguments.insert(shellArguments.end(), arguments.begin(), arguments.end());
  return RunProgram("/bin/sh", shellArguments, home.Path());
}

TEST(CommandLineArguments, UnknownNamesAreRefusedAndVersionIsAnswered) {
  const std::string usage = "Usage: mysqlferrox";
  struct Case {
    const char* what;
    Args arguments;
    int exitStatus;
    std::string standardOutput;
    std::vector<std::string> inStandardError;
    std::string notShown;
  };
  // Status 2 marks a refused argument. A known name in upper case passes on and fails only at
  // logon, with status 1. --version answers with status 0.
  const Case cases[] = {
      {"a mistyped log file name beside a session",
       {"session=/nowhere/a.uld", "logfle=/tmp/a.log"},
       2,
       "",
       {"mysqlferrox: unknown parameter \"logfle\"", usage},
       "/tmp/a.log"},
      {"a mistyped password name: its value is never shown",
       {"mysql_server=127.0.0.1", "mysql_pasword=Secret42", "session=/nowhere/a.uld"},
       2,
       "",
       {"unknown parameter \"mysql_pasword\"", usage},
       "Secret42"},
      {"a word without \"=\"",
       {"session=/nowhere/a.uld", "verbose"},
       2,
       "",
       {"unknown parameter \"verbose\"", usage},
       ""},
      {"known names in any case pass on to the run",
       {"SESSION=/nowhere/a.uld"},
       1,
       "",
       {"Can not logon Source DB"},
       "unknown parameter"},
      {"--version", {"--version"}, 0, std::string("mysqlferrox ") + FERROX_VERSION + "\n", {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir home;
    // Each case runs twice, once keeping standard output and once keeping standard error, so each
    // stream can be checked on its own. Both runs must end with the same status.
    const ProgramRun out = RunKeeping("2>", c.arguments, home);
    const ProgramRun err = RunKeeping(">", c.arguments, home);
    EXPECT_EQ(out.ExitStatus, c.exitStatus) << err.Output;
    EXPECT_EQ(err.ExitStatus, c.exitStatus) << err.Output;
    EXPECT_EQ(out.Output, c.standardOutput);
    for (const std::string& text : c.inStandardError) {
      EXPECT_NE(err.Output.find(text), std::string::npos) << text << " in:\n" << err.Output;
    }
    // When a case expects text on standard output, nothing may reach standard error.
    if (!c.standardOutput.empty()) {
      EXPECT_EQ(err.Output, "");
    }
    // notShown must not appear on standard error: the mistyped log path, the password, or an
    // unknown-parameter complaint about a known name.
    if (!c.notShown.empty()) {
      EXPECT_EQ(err.Output.find(c.notShown), std::string::npos) << err.Output;
    }
  }
}

}  // namespace
}  // namespace ferrox::testing
