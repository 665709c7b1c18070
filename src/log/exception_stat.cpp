/*
 * Holds an optional error-level memory log in a static slot guarded by one mutex. Start creates
 * the log and attaches it to "Global", Stop destroys it (its destructor detaches it), and the
 * queries read it under the lock. ReportIfAny checks for errors, shows the report through the
 * hook, then clears the errors.
 */
#include "log/exception_stat.h"

#include <cstddef>
#include <mutex>

#include "log/log.h"
#include "log/log_appender.h"

namespace ferrox {
namespace {

constexpr std::size_t kErrorLogCapacity = 1024;

// Copies run on worker threads and ask for the report there, while the window starts and
// stops the log on its own thread.
std::mutex& StatMutex() {
  static std::mutex mutex;
  return mutex;
}

std::unique_ptr<TMemoryLogAppender>& ErrorLogSlot() {
  static std::unique_ptr<TMemoryLogAppender> errorLog;
  return errorLog;
}

}  // namespace

void TExceptionStat::Start() {
  std::lock_guard<std::mutex> lock(StatMutex());
  auto& slot = ErrorLogSlot();
  // A second Start keeps the existing log and its text rather than replacing it.
  if (slot) return;
  slot = std::make_unique<TMemoryLogAppender>(kErrorLogCapacity);
  slot->SetThresholdError();
  GetLogger("Global").AddAppender(slot.get());
}

void TExceptionStat::Stop() {
  std::lock_guard<std::mutex> lock(StatMutex());
  ErrorLogSlot().reset();  // the appender detaches itself
}

TMemoryLogAppender* TExceptionStat::ErrorLog() {
  std::lock_guard<std::mutex> lock(StatMutex());
  return ErrorLogSlot().get();
}

bool TExceptionStat::HasErrors() {
  std::lock_guard<std::mutex> lock(StatMutex());
  auto& slot = ErrorLogSlot();
  return slot && !slot->GetText().empty();
}

void TExceptionStat::ClearErrors() {
  std::lock_guard<std::mutex> lock(StatMutex());
  if (auto& slot = ErrorLogSlot()) slot->Clear();
}

void TExceptionStat::ReportIfAny(const std::string& text) {
  // No lock is held while ShowReport runs, so the hook may itself call HasErrors or ClearErrors
  // without blocking.
  if (!HasErrors()) return;
  ShowReport(text);
  ClearErrors();
}

void TExceptionStat::ShowReport(const std::string& text) {
  if (ReportHook()) ReportHook()(text);
}

std::function<void(const std::string&)>& TExceptionStat::ReportHook() {
  static std::function<void(const std::string&)> hook;
  return hook;
}

}  // namespace ferrox
