/*
 * Keeps one memory log, created on first use and never freed, that receives every "Global" line
 * once Attach has run.
 */
#include "log/debug_helper.h"

#include <cstddef>

#include "log/log.h"
#include "log/log_appender.h"

namespace ferrox {
namespace {
constexpr std::size_t kDebugLogCapacity = 524288;
}  // namespace

TMemoryLogAppender& TDebugHelper::DebugLog() {
  static TMemoryLogAppender debugLog(kDebugLogCapacity);
  return debugLog;
}

void TDebugHelper::Attach() {
  DebugLog().SetThresholdDebug();
  // Calling Attach again is harmless, since AddAppender skips an appender that is already
  // attached.
  GetLogger("Global").AddAppender(&DebugLog());
}

std::string TDebugHelper::DebugLogText() { return DebugLog().GetText(); }

void TDebugHelper::ClearDebugLog() { DebugLog().Clear(); }

}  // namespace ferrox
