#pragma once

#include <string>
#include <vector>

namespace ferrox {

/// How a finished program ended and what it wrote.
struct TProcessResult {
  int ExitCode = -1;
  std::string Output;
  std::string Errors;
};

/// Runs argv[0] (looked up on PATH when it holds no "/") with argv, feeds it input on its
/// standard input and waits for it. Throws ferrox::Error naming the program when it cannot be
/// started or does not finish within 10 seconds (it is then killed); a program that starts and
/// fails is a result with its exit code.
TProcessResult RunProcess(const std::vector<std::string>& argv, const std::string& input = "");

/// Starts argv[0] with argv in a session of its own, its standard streams on /dev/null, and
/// returns without waiting: the program goes on after this process ends and leaves no zombie.
/// Throws ferrox::Error when it cannot be started.
void StartDetached(const std::vector<std::string>& argv);

}  // namespace ferrox
