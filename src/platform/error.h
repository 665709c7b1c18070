#pragma once

#include <stdexcept>
#include <string>

namespace ferrox {

/// The one exception type of the program: a failure that ends an operation, carrying the
/// message text users and logs see. Layers add context by throwing a new Error with a new text.
class Error : public std::runtime_error {
 public:
  explicit Error(const std::string& message) : std::runtime_error(message) {}
};

/// A failure that ends the whole item at once instead of failing one row: the target's session
/// is gone, so no later row could be written either.
class ItemAbortError : public Error {
 public:
  using Error::Error;
};

/// A silent abort: ends an operation without any message being shown or logged as a failure.
class AbortError : public Error {
 public:
  AbortError() : Error("Operation aborted") {}
};

}  // namespace ferrox
