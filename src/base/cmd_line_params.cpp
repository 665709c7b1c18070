#include "base/cmd_line_params.h"

#include <algorithm>
#include <cctype>
#include <string_view>

namespace ferrox {
namespace {

// The parameters are read below the subsystems (by the logon too), so they keep their own two
// text helpers rather than borrow the options' ones.

bool SameName(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) ==
           std::tolower(static_cast<unsigned char>(y));
  });
}

/// The text without the blanks and control characters round it.
std::string TrimBlanks(std::string_view text) {
  const auto blank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return std::string(text);
}

}  // namespace

TCmdLineParams::TCmdLineParams(std::vector<std::string> arguments)
    : entries_(std::move(arguments)) {}

std::string TCmdLineParams::Value(const std::string& name) const {
  for (const auto& entry : entries_) {
    const auto eq = entry.find('=');
    if (eq != std::string::npos && SameName(std::string_view(entry).substr(0, eq), name)) {
      return TrimBlanks(std::string_view(entry).substr(eq + 1));
    }
  }
  return "";
}

bool TCmdLineParams::Has(const std::string& name) const {
  for (const auto& entry : entries_) {
    const auto eq = entry.find('=');
    if (eq != std::string::npos && SameName(std::string_view(entry).substr(0, eq), name)) {
      return true;
    }
  }
  return false;
}

}  // namespace ferrox
