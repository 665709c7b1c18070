#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace ferrox {

/// How many bytes of a value a log line keeps.
inline constexpr std::size_t kLoggedValueLimit = 256;
/// How many bytes of an error text a log line keeps: more than a server's message can hold
/// (512), so only texts that carry a whole value are cut.
inline constexpr std::size_t kLoggedErrorLimit = 1024;

/// The text as a log line should show it: whole when it is at most limit bytes long; otherwise
/// its first limit bytes (never ending inside a UTF-8 character), "..." and its full length, as
/// in "abc... (20971520 bytes)". A row of large values then costs the log a few hundred bytes
/// per value instead of the values themselves.
std::string CutForLog(std::string_view text, std::size_t limit = kLoggedValueLimit);

}  // namespace ferrox
