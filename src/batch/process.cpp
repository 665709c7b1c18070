#include "batch/process.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "platform/error.h"

extern char** environ;

namespace ferrox {
namespace {

/// The two ends of a pipe, closed on destruction.
struct Pipe {
  int fds[2] = {-1, -1};
  Pipe() {
    if (::pipe2(fds, O_CLOEXEC) != 0)
      throw Error(std::string("Cannot create a pipe: ") + std::strerror(errno));
  }
  ~Pipe() {
    CloseEnd(0);
    CloseEnd(1);
  }
  void CloseEnd(int end) {
    if (fds[end] >= 0) ::close(fds[end]);
    fds[end] = -1;
  }
};

std::vector<char*> ArgvPointers(const std::vector<std::string>& argv) {
  std::vector<char*> pointers;
  for (const std::string& arg : argv) pointers.push_back(const_cast<char*>(arg.c_str()));
  pointers.push_back(nullptr);
  return pointers;
}

/// How long a program may take before it is stopped: crontab answers in milliseconds, and the
/// window must not wait for ever on one that hangs.
constexpr auto kTimeLimit = std::chrono::seconds(10);

/// Writes input to the program and reads its two output streams at the same time, so that
/// neither side blocks on a full pipe. False when the time limit passed first.
bool Exchange(Pipe& in, Pipe& out, Pipe& err, const std::string& input, TProcessResult& result) {
  const auto deadline = std::chrono::steady_clock::now() + kTimeLimit;
  std::size_t written = 0;
  if (input.empty()) in.CloseEnd(1);
  char buffer[4096];
  while (out.fds[0] >= 0 || err.fds[0] >= 0) {
    pollfd polls[3];
    int count = 0;
    auto add = [&](int fd, short events) {
      if (fd >= 0) polls[count++] = {fd, events, 0};
    };
    add(out.fds[0], POLLIN);
    add(err.fds[0], POLLIN);
    add(in.fds[1], POLLOUT);
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    if (::poll(polls, count, static_cast<int>(left.count())) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < count; ++i) {
      if (polls[i].revents == 0) continue;
      const int fd = polls[i].fd;
      if (fd == in.fds[1]) {
        const ssize_t n = ::write(fd, input.data() + written, input.size() - written);
        if (n > 0) written += static_cast<std::size_t>(n);
        if (n < 0 || written == input.size()) in.CloseEnd(1);
        continue;
      }
      const ssize_t n = ::read(fd, buffer, sizeof buffer);
      if (n > 0) {
        (fd == out.fds[0] ? result.Output : result.Errors)
            .append(buffer, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        (fd == out.fds[0] ? out : err).CloseEnd(0);
      }
    }
  }
  return true;
}

/// Exchange with SIGPIPE blocked in this thread only: a program that stops reading makes the
/// write fail with EPIPE instead of ending this process, and no other thread's signal handling
/// changes. A SIGPIPE raised meanwhile is taken off again before the mask is restored.
bool ExchangeWithoutSigpipe(Pipe& in, Pipe& out, Pipe& err, const std::string& input,
                            TProcessResult& result) {
  sigset_t pipeSignal, old;
  sigemptyset(&pipeSignal);
  sigaddset(&pipeSignal, SIGPIPE);
  ::pthread_sigmask(SIG_BLOCK, &pipeSignal, &old);
  const bool finished = Exchange(in, out, err, input, result);
  sigset_t pending;
  sigpending(&pending);
  if (sigismember(&pending, SIGPIPE) == 1) {
    const timespec noWait{0, 0};
    ::sigtimedwait(&pipeSignal, nullptr, &noWait);
  }
  ::pthread_sigmask(SIG_SETMASK, &old, nullptr);
  return finished;
}

}  // namespace

TProcessResult RunProcess(const std::vector<std::string>& argv, const std::string& input) {
  Pipe in, out, err;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in.fds[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out.fds[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err.fds[1], 2);
  pid_t pid = 0;
  std::vector<char*> args = ArgvPointers(argv);
  const int failure = ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (failure != 0) throw Error("Cannot run \"" + argv[0] + "\": " + std::strerror(failure));
  in.CloseEnd(0);
  out.CloseEnd(1);
  err.CloseEnd(1);
  TProcessResult result;
  const bool finished = ExchangeWithoutSigpipe(in, out, err, input, result);
  if (!finished) ::kill(pid, SIGKILL);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (!finished) {
    throw Error("\"" + argv[0] + "\" did not finish within " + std::to_string(kTimeLimit.count()) +
                " seconds and was stopped");
  }
  result.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

void StartDetached(const std::vector<std::string>& argv) {
  // Everything the child needs is prepared here: between fork and exec only async-signal-safe
  // calls are allowed in a process that has threads.
  std::vector<char*> args = ArgvPointers(argv);
  const pid_t child = ::fork();
  if (child < 0) throw Error("Cannot start \"" + argv[0] + "\": " + std::strerror(errno));
  if (child == 0) {
    ::setsid();
    // The grandchild is adopted by init once the child ends, so nobody has to wait for it.
    if (::fork() == 0) {
      // The task starts as cron would start it: no signal blocked or ignored that this
      // program blocks or ignores for itself.
      sigset_t none;
      sigemptyset(&none);
      ::sigprocmask(SIG_SETMASK, &none, nullptr);
      ::signal(SIGPIPE, SIG_DFL);
      const int null = ::open("/dev/null", O_RDWR);
      if (null >= 0) {
        ::dup2(null, 0);
        ::dup2(null, 1);
        ::dup2(null, 2);
      }
      ::execvp(args[0], args.data());
      ::_exit(127);
    }
    ::_exit(0);
  }
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
}

}  // namespace ferrox
