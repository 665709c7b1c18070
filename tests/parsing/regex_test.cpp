/*
 * Tests for TRegex that cover group reporting, refusal of zero-length matches, literal
 * replacement, caseless matching, large group counts and the error a bad pattern raises. Each test
 * builds one regex from a raw-string pattern and checks what Match, IsMatch or ReplaceFirst
 * return.
 */
#include "parsing/regex.h"

#include <gtest/gtest.h>

#include "platform/error.h"

namespace ferrox {
namespace {

TEST(Regex, ReportsGroupsUpToTheLastOneThatMatched) {
  TRegex regex(R"(^(\d+)-(\d+)?(x)?$)");
  auto match = regex.Match("12-34");
  ASSERT_TRUE(match);
  // The optional (x)? group took no part here, so Groups ends after the second group. A group that
  // missed before a later one that matched shows as an empty string instead, as the 12-x case
  // below expects.
  EXPECT_EQ(match->Groups, (std::vector<std::string>{"12", "34"}));
  match = regex.Match("12-x");
  ASSERT_TRUE(match);
  EXPECT_EQ(match->Groups, (std::vector<std::string>{"12", "", "x"}));
  EXPECT_FALSE(regex.Match("ab"));
}

TEST(Regex, NeverAcceptsAnEmptyMatch) {
  TRegex regex(R"(\d*)");
  EXPECT_FALSE(regex.IsMatch(""));
  // \d* can match zero characters at any position, but a zero-length match must never be accepted.
  // On ab12 the search therefore moves past a and b and reports offsets 2 to 4.
  EXPECT_FALSE(regex.IsMatch("abc") && regex.Match("abc")->End == regex.Match("abc")->Start);
  auto match = regex.Match("ab12");
  ASSERT_TRUE(match);
  EXPECT_EQ(match->Start, 2u);
  EXPECT_EQ(match->End, 4u);
}

TEST(Regex, ReplacesTheFirstMatchLiterally) {
  TRegex regex(R"(\d+)");
  // $0 is copied as plain text and is not expanded to the matched text. Only the first run of
  // digits, 1, is replaced, and 22 stays.
  EXPECT_EQ(regex.ReplaceFirst("a1b22c", "$0"), "a$0b22c");
  EXPECT_EQ(regex.ReplaceFirst("abc", "x"), "abc");
}

TEST(Regex, CaselessMatchingIgnoresTheCaseOfLetters) {
  EXPECT_TRUE(TRegex("^isodate", true).IsMatch("ISODate(\"x\")"));
  EXPECT_FALSE(TRegex("^isodate").IsMatch("ISODate(\"x\")"));
}

TEST(Regex, ManyGroupsAreReported) {
  std::string pattern;
  std::string subject;
  for (int i = 0; i < 30; ++i) {
    pattern += "(.)";
    subject += static_cast<char>('a' + i % 26);
  }
  auto match = TRegex(pattern).Match(subject);
  ASSERT_TRUE(match);
  ASSERT_EQ(match->Groups.size(), 30u);
  // The thirtieth group holds the character at index 29, and 29 % 26 = 3 gives 'a' + 3 = 'd'.
  EXPECT_EQ(match->Groups[29], "d");
}

TEST(Regex, InvalidPatternFailsWithItsText) {
  try {
    TRegex regex("(unclosed");
    FAIL() << "no error";
  } catch (const Error& error) {
    // The error text must contain the offending pattern itself, not just a generic failure.
    EXPECT_NE(std::string(error.what()).find("(unclosed"), std::string::npos);
  }
}

}  // namespace
}  // namespace ferrox
