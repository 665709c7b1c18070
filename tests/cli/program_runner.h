#pragma once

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

/// Runs program with the arguments as a user at a terminal would, but with HOME (and
/// XDG_CONFIG_HOME) inside home and no display, and waits for it.
ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                      const std::filesystem::path& home);

/// The built mysqlferrox executable.
std::string FerroxExecutable();

}  // namespace ferrox::testing
