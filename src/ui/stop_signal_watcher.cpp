#include "ui/stop_signal_watcher.h"

#include <unistd.h>

#include <QSocketNotifier>
#include <QTimer>

#include "platform/stop_signal.h"
#include "ui/background_task.h"

namespace ferrox {
namespace {

// Often enough that the window closes soon after the copy committed, rarely enough to cost
// nothing.
constexpr int kIdleCheckMs = 50;

}  // namespace

TStopSignalWatcher::TStopSignalWatcher(std::function<void()> quit) : quit_(std::move(quit)) {
  idleCheck_ = new QTimer(this);
  idleCheck_->setInterval(kIdleCheckMs);
  connect(idleCheck_, &QTimer::timeout, this, [this] { QuitWhenIdle(); });
  const int fd = StopSignalFd();
  if (fd < 0) return;
  notifier_ = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
  connect(notifier_.get(), &QSocketNotifier::activated, this, [this] { SignalArrived(); });
  // A signal that came before the window was up counts as well.
  if (StopSignalReceived()) SignalArrived();
}

TStopSignalWatcher::~TStopSignalWatcher() = default;

void TStopSignalWatcher::SignalArrived() {
  char buffer[16];
  while (::read(StopSignalFd(), buffer, sizeof buffer) > 0) {
  }
  if (!StopSignalReceived() || idleCheck_->isActive()) return;
  idleCheck_->start();
}

void TStopSignalWatcher::QuitWhenIdle() {
  // The copy ends by itself (its converter watches the signal); its last lines need the
  // window's event loop until then.
  if (RunningBackgroundWork() > 0) return;
  idleCheck_->stop();
  quit_();
}

}  // namespace ferrox
