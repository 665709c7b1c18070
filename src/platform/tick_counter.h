#pragma once

#include <cstdint>

namespace ferrox {

/// Milliseconds of a monotonic clock; only differences between two calls mean anything.
std::int64_t GetTickCount();

}  // namespace ferrox
