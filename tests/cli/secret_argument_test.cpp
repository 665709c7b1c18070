// A password given on the command line leaves the process's argument list as soon as the
// program has read it, so other users' "ps" never shows it.
#include "app/secret_arguments.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "cli_fixture.h"

namespace ferrox::testing {
namespace {

/// The arguments as the kernel lays them out: one block, each argument ended by a NUL.
std::vector<std::string> SplitArguments(const std::string& block) {
  std::vector<std::string> arguments;
  std::istringstream in(block);
  // getline with a NUL delimiter splits the block. The final NUL ends the last argument without
  // adding an empty one after it.
  for (std::string argument; std::getline(in, argument, '\0');) arguments.push_back(argument);
  return arguments;
}

TEST(SecretArguments, PasswordValuesAreOverwrittenInPlaceAndNothingElse) {
  const std::vector<std::string> given = {"mysqlferrox",         "mysql_password=s3cret",
                                          "Password=two words",  "SSH_PASSWORD=k",
                                          "mysql_username=root", "session=/tmp/password=x.uld",
                                          "password_hint",       "mysql_password="};
  // Each value whose key is a password key, in any letter case, becomes as many x's as it had
  // characters: "s3cret" becomes six x's. "session=/tmp/password=x.uld" stays because its key is
  // "session". "password_hint" has no '=' and stays. An empty value stays empty.
  const std::vector<std::string> expected = {"mysqlferrox",         "mysql_password=xxxxxx",
                                             "Password=xxxxxxxxx",  "SSH_PASSWORD=x",
                                             "mysql_username=root", "session=/tmp/password=x.uld",
                                             "password_hint",       "mysql_password="};
  std::string block;
  for (const auto& argument : given) block += argument + '\0';
  std::vector<char*> argv;
  // Builds argv pointing into one contiguous block, as the kernel lays arguments out. Each step
  // skips one string and its NUL.
  for (std::size_t offset = 0; offset < block.size(); offset += std::strlen(&block[offset]) + 1) {
    argv.push_back(&block[offset]);
  }
  const std::size_t size = block.size();
  WipeSecretArguments(static_cast<int>(argv.size()), argv.data());
  // The block's size is unchanged, so the wipe only overwrote bytes in place.
  EXPECT_EQ(block.size(), size);
  EXPECT_EQ(SplitArguments(block), expected);
}

class SecretArgument : public CliTest {};

TEST_F(SecretArgument, IsGoneFromTheRunningProgramsArgumentList) {
  const std::string script = File("slow.sql");
  // The 3-second sleep keeps the program alive long after logon, so its arguments can be read
  // while it runs.
  WriteFileText(script, "select sleep(3);\n");
  std::vector<std::string> arguments = {"sql=" + script, "logfile=" + LogFile(),
                                        "password=hunter2-secret"};
  for (const auto& parameter : LogonParams(target_.Schema())) arguments.push_back(parameter);
  const StartedProgram started =
      StartProgram(FerroxExecutable(), arguments, ProgramEnvironment(home_.Path()));
  ASSERT_GT(started.Pid, 0);

  // The script starts after the logon, long after the arguments were read.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  // Waits until the log shows the script starting, or until 30 s pass.
  while (!HasLogLine(LogText(), "info", "start execute sql.") &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // /proc/<pid>/cmdline is the argument block the kernel shows to ps.
  std::ifstream in("/proc/" + std::to_string(started.Pid) + "/cmdline", std::ios::binary);
  std::ostringstream block;
  block << in.rdbuf();
  // The program is waited for only after its argument list was read, so the process still existed
  // at the time of reading.
  const ProgramRun run = WaitForProgram(started);
  ASSERT_EQ(run.ExitStatus, 0) << run.Output << LogText();

  const std::vector<std::string> seen = SplitArguments(block.str());
  // Index 0 of the block is the program path, hence the extra one.
  ASSERT_EQ(seen.size(), arguments.size() + 1) << block.str();
  for (std::size_t index = 0; index < arguments.size(); ++index) {
    const std::string& argument = arguments[index];
    const std::size_t equals = argument.find('=');
    // Any argument holding "password=", the logon parameters included, is expected with its value
    // replaced by x's: "password=hunter2-secret" becomes "password=" followed by 14 x's.
    const bool secret = argument.find("password=") != std::string::npos;
    const std::string expected =
        secret ? argument.substr(0, equals + 1) + std::string(argument.size() - equals - 1, 'x')
               : argument;
    EXPECT_EQ(seen[index + 1], expected);
  }
  EXPECT_EQ(block.str().find("hunter2-secret"), std::string::npos);
}

}  // namespace
}  // namespace ferrox::testing
