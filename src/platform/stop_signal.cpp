#include "platform/stop_signal.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>

namespace ferrox {
namespace {

// A signal handler reaches only what is global: the signal number and the pipe that wakes an
// event loop. Both are lock-free, so the handler stays async-signal-safe.
std::atomic<int> receivedSignal{0};
static_assert(std::atomic<int>::is_always_lock_free);
int wakeRead = -1;
int wakeWrite = -1;

extern "C" void OnStopSignal(int signalNumber) {
  int expected = 0;
  if (!receivedSignal.compare_exchange_strong(expected, signalNumber)) {
    // The user asked twice: the process ends as the signal ends it by default.
    std::signal(signalNumber, SIG_DFL);
    std::raise(signalNumber);
    return;
  }
  const int savedErrno = errno;
  if (wakeWrite >= 0) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(wakeWrite, &byte, 1);
  }
  errno = savedErrno;
}

void OpenWakePipe() {
  if (wakeRead >= 0) return;
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return;
  wakeRead = fds[0];
  wakeWrite = fds[1];
}

}  // namespace

void InstallStopSignals() {
  OpenWakePipe();
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  // Reads and writes on the database connections go on where the signal found them.
  action.sa_flags = SA_RESTART;
  ::sigaction(SIGTERM, &action, nullptr);
  ::sigaction(SIGINT, &action, nullptr);
}

int StopSignalNumber() { return receivedSignal.load(); }

std::string StopSignalName(int signalNumber) {
  switch (signalNumber) {
    case SIGTERM:
      return "SIGTERM";
    case SIGINT:
      return "SIGINT";
    default:
      return "signal " + std::to_string(signalNumber);
  }
}

int StopSignalFd() { return wakeRead; }

void ResetStopSignal() {
  if (wakeRead >= 0) {
    char buffer[16];
    while (::read(wakeRead, buffer, sizeof buffer) > 0) {
    }
  }
  receivedSignal = 0;
}

}  // namespace ferrox
