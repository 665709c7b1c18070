#pragma once

#include <functional>
#include <memory>

#include <QObject>

class QSocketNotifier;
class QTimer;

namespace ferrox {

/// Ends the window when SIGTERM or SIGINT arrives, the way Stop ends a run: the running copy
/// sees the signal and stops after committing what it sent (its page and log say how far it
/// got); once no background work is left, quit is called (the window closes with status 1).
class TStopSignalWatcher : public QObject {
 public:
  explicit TStopSignalWatcher(std::function<void()> quit);
  ~TStopSignalWatcher() override;

 private:
  void SignalArrived();
  void QuitWhenIdle();

  std::function<void()> quit_;
  std::unique_ptr<QSocketNotifier> notifier_;
  QTimer* idleCheck_ = nullptr;  // a child of this object
};

}  // namespace ferrox
