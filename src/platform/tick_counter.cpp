/*
 * Reads the steady clock in whole milliseconds, so values never go back when the wall clock is
 * set.
 */
#include "platform/tick_counter.h"

#include <chrono>

namespace ferrox {

std::int64_t GetTickCount() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace ferrox
