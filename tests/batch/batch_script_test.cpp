// Runs the scripts the batch options write, with a stand-in program that records its arguments,
// to prove that names holding blanks, quotes and shell syntax reach the program unchanged and
// run nothing on the way.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "batch/batch_options.h"
#include "logon/mysql_db_logon_option.h"
#include "platform/config_ini.h"
#include "support/test_env.h"

namespace ferrox {
namespace {

using testing::ReadFileText;
using testing::ScopedHome;
using testing::TempDir;
using testing::WriteFileText;

/// Runs /bin/sh with the arguments in folder and returns its exit status (-1 when it did not
/// exit normally).
int RunShell(const std::vector<std::string>& arguments, const std::string& folder) {
  std::vector<char*> argv;
  std::string shell = "/bin/sh";
  argv.push_back(shell.data());
  std::vector<std::string> copies = arguments;
  for (auto& argument : copies) argv.push_back(argument.data());
  argv.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::chdir(folder.c_str()) != 0) ::_exit(126);
    ::execv("/bin/sh", argv.data());
    ::_exit(127);
  }
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

/// The NUL-separated arguments the stand-in program wrote.
std::vector<std::string> SplitArguments(const std::string& text) {
  std::vector<std::string> arguments;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\0', start)) != std::string::npos; start = end + 1) {
    arguments.push_back(text.substr(start, end - start));
  }
  return arguments;
}

class BatchScript : public ::testing::Test {
 protected:
  /// A stand-in program in folder: writes each argument, NUL-terminated, to its own path +
  /// ".args" and exits with status.
  std::string MakeProgram(const std::string& folder, int status = 0) {
    std::filesystem::create_directories(folder);
    const std::string path = folder + "/program";
    WriteFileText(path,
                  "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\0' \"$a\"; done > \"$0.args\"\n"
                  "exit " +
                      std::to_string(status) + "\n");
    ::chmod(path.c_str(), 0755);
    return path;
  }

  TMysqlDBLogonOption Logon() const {
    TMysqlDBLogonOption option(kDefaultPassPhrase);
    option.Username = "user $(touch pwned-user)";
    option.Password = "pw \"`touch pwned-pw`\" $HOME";
    option.Server = "127.0.0.1";
    option.Port = "3306";
    return option;
  }

  ScopedHome home_;
  TempDir dir_;
};

TEST_F(BatchScript, HostileNamesReachTheProgramExactlyAndRunNothing) {
  const std::string hostile[] = {
      "plain",
      "with blanks  and\ttab",
      "double \"quoted\" name",
      "single 'quoted' name",
      "dollar $(touch pwned) ${HOME} $HOME $1 $$",
      "backquote `touch pwned2`",
      "backslash \\ end\\",
      "semicolon; touch pwned3 && echo | cat > pwned4 #",
      "line\nbreak",
      "glob * ? [a]",
      "-dash ~tilde !bang",
  };
  for (const std::string& name : hostile) {
    SCOPED_TRACE(name);
    const std::string folder = (dir_.Path() / ("run " + name)).string();
    const std::string program = MakeProgram(folder + "/bin " + name);
    TMysqlDBLogonOption source = Logon();
    TMysqlDBLogonOption target = Logon();
    TLogonBatchOptions options(&source, &target, program);
    options.AssignSessionFile(folder + "/" + name + ".uld");
    options.CreateBatchFile();

    EXPECT_EQ(RunShell({"-n", options.BatchFile}, folder), 0);
    EXPECT_EQ(RunShell({options.BatchFile}, folder), 0);
    EXPECT_EQ(
        SplitArguments(ReadFileText(program + ".args")),
        (std::vector<std::string>{"session=" + options.SessionFile, "logfile=" + options.LogFile,
                                  "report=" + options.ReportFile}));
    // The task list finds the same report in the script.
    EXPECT_EQ(ScriptReportFile(options.BatchFile), options.ReportFile);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir_.Path())) {
      EXPECT_EQ(entry.path().filename().string().rfind("pwned", 0), std::string::npos)
          << entry.path();
    }
    EXPECT_FALSE(std::filesystem::exists(home_.Path() / "pwned"));
  }
}

TEST_F(BatchScript, ScriptCarriesNoLogonParameters) {
  const std::string program = MakeProgram(dir_.File("bin"));
  TMysqlDBLogonOption source = Logon();
  TLogonBatchOptions options(&source, &source, program);
  options.AssignSessionFile(dir_.File("copy.uld"));
  options.CreateBatchFile();
  const std::string script = ReadFileText(options.BatchFile);
  EXPECT_EQ(script.find("password"), std::string::npos);
  EXPECT_EQ(script.find("pw "), std::string::npos);
  EXPECT_EQ(script.find("mysql_"), std::string::npos);
}

TEST_F(BatchScript, ScriptEndsWithTheProgramsExitStatus) {
  const std::string program = MakeProgram(dir_.File("bin"), 3);
  TLogonBatchOptions options(nullptr, nullptr, program);
  options.AssignSessionFile(dir_.File("copy.uld"));
  options.CreateBatchFile();
  EXPECT_EQ(RunShell({options.BatchFile}, dir_.Path().string()), 3);
}

}  // namespace
}  // namespace ferrox
