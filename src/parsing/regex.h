#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ferrox {

/// One successful match: where it stands in the subject and the texts of its capture groups.
/// Groups that took no part in the match are empty; Groups holds only the groups up to the
/// highest one that matched, so a trailing optional group that did not match is absent.
struct TRegexMatch {
  size_t Start = 0;
  size_t End = 0;
  std::vector<std::string> Groups;
};

/// A Perl-compatible regular expression compiled once (with the JIT where available) and
/// matched many times. Empty matches are never accepted. The subject is matched as bytes,
/// so any UTF-8 text can be searched without a validity check.
class TRegex {
 public:
  /// Compiles the pattern; throws Error with the pattern and the compiler's message when it
  /// cannot be compiled. `caseless` ignores the case of ASCII letters; without `captures` the
  /// parentheses only group (faster when only the fact of a match or its mark is wanted).
  explicit TRegex(std::string_view pattern, bool caseless = false, bool captures = true);
  ~TRegex();
  TRegex(TRegex&&) noexcept;
  TRegex& operator=(TRegex&&) noexcept;
  TRegex(const TRegex&) = delete;
  TRegex& operator=(const TRegex&) = delete;

  const std::string& Pattern() const { return pattern_; }

  /// True when the expression matches somewhere in the subject (a non-empty match).
  bool IsMatch(std::string_view subject) const;
  /// The first non-empty match with its groups, or nothing.
  std::optional<TRegexMatch> Match(std::string_view subject) const;
  /// The name of the last (*MARK:name) on the path of the first match: which alternative of
  /// a pattern matched. Nothing when there is no match; empty when no mark was passed.
  std::optional<std::string> MatchMark(std::string_view subject) const;
  /// The subject with its first match replaced by `replacement` (taken literally).
  std::string ReplaceFirst(std::string_view subject, std::string_view replacement) const;

 private:
  struct CodeDeleter {
    void operator()(void* code) const;
  };
  std::string pattern_;
  std::unique_ptr<void, CodeDeleter> code_;
  bool jit_ = false;
  uint32_t groups_ = 0;
};

}  // namespace ferrox
