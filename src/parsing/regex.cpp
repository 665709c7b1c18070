/*
 * Wraps PCRE2 behind TRegex. The constructor compiles the pattern, records its capture-group count
 * and tries JIT compilation. Every query then goes through RunMatch, which picks a match data
 * block, searches once from offset 0 with PCRE2_NOTEMPTY, and throws Error on any failure other
 * than no match. Match turns the offset vector into positions and group texts, MatchMark reads the
 * mark, and ReplaceFirst splices around the result of Match. The block comes from a per-thread
 * holder unless the pattern has more groups than that block holds; in that case the caller's
 * unique_ptr owns a private block, which is freed when the query returns.
 */
#include "parsing/regex.h"

// The width must be defined before pcre2.h is included; 8 selects the byte-unit variants of every
// pcre2_ function used below.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <fmt/format.h>

#include "platform/error.h"

namespace ferrox {
namespace {

// Match data for the common case of few groups, kept per thread so that matching a value
// allocates nothing.
constexpr uint32_t kSharedPairs = 24;

pcre2_match_data* SharedMatchData() {
  struct Holder {
    // The 24 pairs cover group 0 plus 23 capture groups.
    pcre2_match_data* data = pcre2_match_data_create(kSharedPairs, nullptr);
    ~Holder() { pcre2_match_data_free(data); }
  };
  // Each thread gets its own block, created on its first call and freed by Holder's destructor
  // when the thread exits. The block is overwritten by the next match on the same thread, so a
  // caller must read it before matching again.
  thread_local Holder holder;
  return holder.data;
}

struct MatchDataDeleter {
  void operator()(pcre2_match_data* data) const { pcre2_match_data_free(data); }
};

// Runs one match; returns the match data holding the result (or nullptr when there is no
// match) and sets `pairs` to one more than the highest group that took part. `owned` keeps a
// private match data block alive when the shared one is too small.
pcre2_match_data* RunMatch(pcre2_code* code, bool jit, uint32_t groups, std::string_view subject,
                           std::unique_ptr<pcre2_match_data, MatchDataDeleter>& owned, int& pairs) {
  pcre2_match_data* data = SharedMatchData();
  // The extra one is group 0, the whole match. For example, 23 groups need 24 pairs and fit, while
  // 24 groups need 25 and get a block sized from the pattern.
  if (groups + 1 > kSharedPairs) {
    owned.reset(pcre2_match_data_create_from_pattern(code, nullptr));
    data = owned.get();
  }
  auto text = reinterpret_cast<PCRE2_SPTR>(subject.data());
  // The subject's length is passed explicitly, so it need not be zero-terminated. PCRE2_NOTEMPTY
  // rejects an empty match at every position, so "a*" against "bbb" gives no match rather than an
  // empty one at offset 0.
  int rc = jit ? pcre2_jit_match(code, text, subject.size(), 0, PCRE2_NOTEMPTY, data, nullptr)
               : pcre2_match(code, text, subject.size(), 0, PCRE2_NOTEMPTY, data, nullptr);
  if (rc == PCRE2_ERROR_NOMATCH) return nullptr;
  // Other negative codes, such as exceeded limits, become an Error; the message buffer is 256 code
  // units, and longer texts are cut to fit.
  if (rc < 0) {
    PCRE2_UCHAR message[256];
    pcre2_get_error_message(rc, message, sizeof(message));
    throw Error(
        fmt::format("Regular expression match failed: {}", reinterpret_cast<const char*>(message)));
  }
  // A positive rc is one more than the highest-numbered group that was set.
  pairs = rc;
  return data;
}

}  // namespace

// The header keeps the code as void* so that it need not include pcre2.h; the pointer is cast back
// here.
void TRegex::CodeDeleter::operator()(void* code) const {
  pcre2_code_free(static_cast<pcre2_code*>(code));
}

TRegex::TRegex(std::string_view pattern, bool caseless, bool captures) : pattern_(pattern) {
  int errorCode = 0;
  PCRE2_SIZE errorOffset = 0;
  // PCRE2_NO_AUTO_CAPTURE turns plain parentheses into non-capturing groups, so groups_ then
  // counts only named groups.
  uint32_t options = (caseless ? PCRE2_CASELESS : 0) | (captures ? 0 : PCRE2_NO_AUTO_CAPTURE);
  pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern_.data()), pattern_.size(),
                                   options, &errorCode, &errorOffset, nullptr);
  // errorOffset is the position in the pattern where compilation stopped.
  if (!code) {
    PCRE2_UCHAR message[256];
    pcre2_get_error_message(errorCode, message, sizeof(message));
    throw Error(fmt::format("Invalid regular expression \"{}\" at offset {}: {}", pattern_,
                            errorOffset, reinterpret_cast<const char*>(message)));
  }
  // From here on code_ owns the compiled pattern and frees it through CodeDeleter.
  code_.reset(code);
  pcre2_pattern_info(code, PCRE2_INFO_CAPTURECOUNT, &groups_);
  // A failed JIT compile is not an error: jit_ stays false and RunMatch falls back to the
  // interpreter.
  jit_ = pcre2_jit_compile(code, PCRE2_JIT_COMPLETE) == 0;
}

TRegex::~TRegex() = default;
TRegex::TRegex(TRegex&&) noexcept = default;
TRegex& TRegex::operator=(TRegex&&) noexcept = default;

bool TRegex::IsMatch(std::string_view subject) const {
  // The private block is filled only when the pattern has more groups than the shared block holds;
  // it is freed on return.
  std::unique_ptr<pcre2_match_data, MatchDataDeleter> owned;
  int pairs = 0;
  return RunMatch(static_cast<pcre2_code*>(code_.get()), jit_, groups_, subject, owned, pairs) !=
         nullptr;
}

std::optional<TRegexMatch> TRegex::Match(std::string_view subject) const {
  std::unique_ptr<pcre2_match_data, MatchDataDeleter> owned;
  int used = 0;
  pcre2_match_data* data =
      RunMatch(static_cast<pcre2_code*>(code_.get()), jit_, groups_, subject, owned, used);
  if (!data) return std::nullopt;
  // Pair i sits at [2i, 2i+1] as start and end offsets; pair 0 is the whole match.
  PCRE2_SIZE* vector = pcre2_get_ovector_pointer(data);
  TRegexMatch match;
  match.Start = vector[0];
  match.End = vector[1];
  // Only groups below `used` are read. For example, "(a)(b)?" on "a" gives rc 2, so Groups holds
  // just "a".
  for (int i = 1; i < used; ++i) {
    // An unset group inside that range becomes an empty string, the same as a group that matched
    // empty text: "(x)?(a)" on "a" gives "" and "a".
    if (vector[2 * i] == PCRE2_UNSET) {
      match.Groups.emplace_back();
    } else {
      // The group text is copied into a string, so the match does not depend on the subject's
      // storage.
      match.Groups.emplace_back(subject.substr(vector[2 * i], vector[2 * i + 1] - vector[2 * i]));
    }
  }
  return match;
}

std::optional<std::string> TRegex::MatchMark(std::string_view subject) const {
  std::unique_ptr<pcre2_match_data, MatchDataDeleter> owned;
  int pairs = 0;
  pcre2_match_data* data =
      RunMatch(static_cast<pcre2_code*>(code_.get()), jit_, groups_, subject, owned, pairs);
  if (!data) return std::nullopt;
  PCRE2_SPTR mark = pcre2_get_mark(data);
  // pcre2_get_mark gives null when no mark was passed on the matching path.
  return mark ? std::string(reinterpret_cast<const char*>(mark)) : std::string();
}

std::string TRegex::ReplaceFirst(std::string_view subject, std::string_view replacement) const {
  auto match = Match(subject);
  if (!match) return std::string(subject);
  // For example, subject "abcabc" with pattern "b" and replacement "X" has Start 1 and End 2,
  // giving "a" + "X" + "cabc" = "aXcabc".
  std::string result(subject.substr(0, match->Start));
  result += replacement;
  result += subject.substr(match->End);
  return result;
}

}  // namespace ferrox
