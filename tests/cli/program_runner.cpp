/*
 * Starts a program with an environment whose home and configuration directories point into a given
 * directory, then collects everything it writes and its exit status. `BaseEnvironment` copies this
 * process's environment without the home, configuration, documents and display variables.
 * `ProgramEnvironment` then adds `HOME` and `XDG_CONFIG_HOME` under the given directory.
 * `StartProgram` forks and execs with output sent to a pipe or a pseudo-terminal, and
 * `WaitForProgram` reads that descriptor to its end before reaping the child.
 */
#include "program_runner.h"

#include <fcntl.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

extern char** environ;

namespace ferrox::testing {
namespace {

// Names are matched with their '=' so that a longer name such as "HOMEDIR" is kept.
bool IsReplaced(const char* entry) {
  for (const char* name :
       {"HOME=", "XDG_CONFIG_HOME=", "XDG_DOCUMENTS_DIR=", "DISPLAY=", "WAYLAND_DISPLAY="}) {
    if (std::strncmp(entry, name, std::strlen(name)) == 0) return true;
  }
  return false;
}

}  // namespace

std::string FerroxExecutable() { return FERROX_EXECUTABLE; }

std::vector<std::string> BaseEnvironment() {
  std::vector<std::string> environment;
  for (char** entry = environ; *entry; ++entry) {
    if (!IsReplaced(*entry)) environment.emplace_back(*entry);
  }
  return environment;
}

std::vector<std::string> ProgramEnvironment(const std::filesystem::path& home) {
  // Made before the start, so the program finds its configuration directory in place.
  std::filesystem::create_directories(home / ".config");
  std::vector<std::string> environment = BaseEnvironment();
  environment.push_back("HOME=" + home.string());
  environment.push_back("XDG_CONFIG_HOME=" + (home / ".config").string());
  return environment;
}

StartedProgram StartProgram(const std::string& program, const std::vector<std::string>& arguments,
                            const std::vector<std::string>& environment, bool onTerminal) {
  // argv[0] is the program path. These copies outlive `execve`, keeping the `data()` pointers
  // valid.
  std::vector<std::string> argumentCopies{program};
  argumentCopies.insert(argumentCopies.end(), arguments.begin(), arguments.end());
  std::vector<std::string> environmentCopies = environment;
  std::vector<char*> argv, envp;
  for (auto& argument : argumentCopies) argv.push_back(argument.data());
  argv.push_back(nullptr);
  for (auto& entry : environmentCopies) envp.push_back(entry.data());
  envp.push_back(nullptr);

  if (onTerminal) {
    int terminal = -1;
    // The child gets a terminal as its standard streams, and the parent reads its output from
    // `terminal`.
    const pid_t pid = ::forkpty(&terminal, nullptr, nullptr, nullptr);
    if (pid == 0) {
      ::execve(program.c_str(), argv.data(), envp.data());
      ::_exit(127);
    }
    return {pid, terminal};
  }
  int pipeEnds[2];
  if (::pipe(pipeEnds) != 0) return {};
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(pipeEnds[1], STDOUT_FILENO);
    ::dup2(pipeEnds[1], STDERR_FILENO);
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
    ::execve(program.c_str(), argv.data(), envp.data());
    ::_exit(127);
  }
  ::close(pipeEnds[1]);
  // The parent closed its write end, so reading sees end of file once the child and its
  // descendants close theirs.
  return {pid, pipeEnds[0]};
}

ProgramRun WaitForProgram(const StartedProgram& started) {
  ProgramRun run;
  if (started.OutputFd < 0) return run;
  char buffer[4096];
  for (ssize_t got; (got = ::read(started.OutputFd, buffer, sizeof buffer)) != 0;) {
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) break;  // a terminal's end reads as EIO once the program is gone
    run.Output.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(started.OutputFd);
  int status = 0;
  // `ExitStatus` is set only for a normal exit; after a signal it keeps `ProgramRun`'s default.
  if (started.Pid > 0 && ::waitpid(started.Pid, &status, 0) == started.Pid && WIFEXITED(status)) {
    run.ExitStatus = WEXITSTATUS(status);
  }
  return run;
}

ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                      const std::filesystem::path& home) {
  return WaitForProgram(StartProgram(program, arguments, ProgramEnvironment(home)));
}

ProgramRun RunProgramOnTerminal(const std::string& program,
                                const std::vector<std::string>& arguments,
                                const std::filesystem::path& home) {
  return WaitForProgram(StartProgram(program, arguments, ProgramEnvironment(home), true));
}

}  // namespace ferrox::testing
