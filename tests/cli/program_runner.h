#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace ferrox::testing {

/// What a run of a program left behind: its exit status (-1 when it did not exit normally) and
/// everything it wrote to standard output and standard error.
struct ProgramRun {
  int ExitStatus = -1;
  std::string Output;
};

/// A program started and not yet waited for.
struct StartedProgram {
  pid_t Pid = -1;
  int OutputFd = -1;  ///< read end of its standard output and standard error
};

/// This process's environment without any display, HOME and XDG folders.
std::vector<std::string> BaseEnvironment();

/// BaseEnvironment with HOME (and XDG_CONFIG_HOME) inside home, which is created.
std::vector<std::string> ProgramEnvironment(const std::filesystem::path& home);

/// Starts program with the arguments and exactly the environment entries ("NAME=value"); its
/// standard output and error go to a pipe, or to a terminal of its own when onTerminal.
StartedProgram StartProgram(const std::string& program, const std::vector<std::string>& arguments,
                            const std::vector<std::string>& environment, bool onTerminal = false);

/// Collects the started program's output until it ends, and its exit status.
ProgramRun WaitForProgram(const StartedProgram& started);

/// Runs program with the arguments as a user at a terminal would, but with HOME (and
/// XDG_CONFIG_HOME) inside home and no display, and waits for it.
ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                      const std::filesystem::path& home);

/// RunProgram with standard output and error on a terminal (a pseudo-terminal).
ProgramRun RunProgramOnTerminal(const std::string& program,
                                const std::vector<std::string>& arguments,
                                const std::filesystem::path& home);

/// The built mysqlferrox executable.
std::string FerroxExecutable();

}  // namespace ferrox::testing
