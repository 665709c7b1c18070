/*
 * Tests ConvertEncoding between named charsets, ByteOrderMark lookup and SystemAnsiCharset.
 * Conversions are checked by round trips back to the original input and by exact output sizes.
 * Failures must throw Error with a message that names both charsets and the byte offset of the bad
 * input.
 */
#include "platform/encoding.h"

#include <gtest/gtest.h>

#include "platform/error.h"

namespace ferrox {
namespace {

// "Grüße €😀" in UTF-8.
const std::string kUtf8 =
    "Gr\xC3\xBC\xC3\x9F"
    "e \xE2\x82\xAC\xF0\x9F\x98\x80";

TEST(EncodingTest, Utf8AndUtf16RoundTrip) {
  std::string utf16 = ConvertEncoding(kUtf8, "UTF-8", "UTF-16LE");
  // Little-endian UTF-16 stores the low byte first, so each ASCII letter is followed by a zero
  // byte.
  EXPECT_EQ(utf16.substr(0, 4), std::string("G\0r\0", 4));
  EXPECT_EQ(utf16.size(), 2u * 7 + 4) << "seven BMP characters and one surrogate pair";
  EXPECT_EQ(ConvertEncoding(utf16, "UTF-16LE", "UTF-8"), kUtf8);
  std::string big = ConvertEncoding(kUtf8, "UTF-8", "UTF-16BE");
  EXPECT_EQ(ConvertEncoding(big, "UTF-16BE", "UTF-8"), kUtf8);
}

TEST(EncodingTest, Latin1RoundTrip) {
  std::string latin1 = ConvertEncoding(
      "Gr\xC3\xBC\xC3\x9F"
      "e",
      "UTF-8", "ISO-8859-1");
  EXPECT_EQ(latin1,
            "Gr\xFC\xDF"
            "e");
  EXPECT_EQ(ConvertEncoding(latin1, "ISO-8859-1", "UTF-8"),
            "Gr\xC3\xBC\xC3\x9F"
            "e");
}

TEST(EncodingTest, LongTextGrowsTheOutput) {
  std::string text;
  for (int i = 0; i < 10000; ++i) text += "\xE2\x82\xAC";
  // Each of the 10000 three-byte UTF-8 characters takes 4 bytes in UTF-32, so the output must
  // reach 40000 bytes, well past the input length of 30000.
  std::string utf32 = ConvertEncoding(text, "UTF-8", "UTF-32LE");
  EXPECT_EQ(utf32.size(), 40000u);
  EXPECT_EQ(ConvertEncoding(utf32, "UTF-32LE", "UTF-8"), text);
  // Empty input converts to empty output and does not raise an error.
  EXPECT_EQ(ConvertEncoding("", "UTF-8", "UTF-16LE"), "");
}

TEST(EncodingTest, InvalidInputNamesCharsetsAndOffset) {
  struct Case {
    std::string input;
    const char* from;
    const char* to;
    const char* message;
  };
  // The offset counts the input bytes before the faulty sequence. 0xFF after abc is at offset 3. A
  // three-byte sequence cut off after its second byte, starting at offset 2, is reported as
  // incomplete rather than invalid. A valid character that ISO-8859-1 cannot hold is reported as
  // unconvertible at offset 1.
  const Case cases[] = {
      {"abc\xFFxyz", "UTF-8", "UTF-16LE",
       "Cannot convert text from UTF-8 to UTF-16LE: invalid or unconvertible byte sequence at "
       "byte offset 3"},
      {"ab\xE2\x82", "UTF-8", "UTF-16LE",
       "Cannot convert text from UTF-8 to UTF-16LE: incomplete byte sequence at byte offset 2"},
      {"x\xE2\x82\xAC", "UTF-8", "ISO-8859-1",
       "Cannot convert text from UTF-8 to ISO-8859-1: invalid or unconvertible byte sequence at "
       "byte offset 1"},
  };
  for (const Case& c : cases) {
    try {
      ConvertEncoding(c.input, c.from, c.to);
      ADD_FAILURE() << "no error for " << c.message;
    } catch (const Error& error) {
      EXPECT_STREQ(error.what(), c.message);
    }
  }
  // An unknown charset name also throws Error, not only bad input bytes.
  EXPECT_THROW(ConvertEncoding("x", "NO-SUCH-CHARSET", "UTF-8"), Error);
}

TEST(EncodingTest, ByteOrderMarks) {
  EXPECT_EQ(ByteOrderMark("UTF-8"), "\xEF\xBB\xBF");
  // The lowercase, hyphen-free name utf8 yields the same mark as UTF-8.
  EXPECT_EQ(ByteOrderMark("utf8"), "\xEF\xBB\xBF");
  EXPECT_EQ(ByteOrderMark("UTF-16LE"), "\xFF\xFE");
  EXPECT_EQ(ByteOrderMark("UTF-16BE"), "\xFE\xFF");
  // Charsets without a byte order mark, and an empty name, give an empty string.
  EXPECT_EQ(ByteOrderMark("ISO-8859-1"), "");
  EXPECT_EQ(ByteOrderMark(""), "");
}

TEST(EncodingTest, SystemAnsiCharsetIsNeverPlainAscii) {
  std::string charset = SystemAnsiCharset();
  EXPECT_FALSE(charset.empty());
  // The charset name for plain ASCII is refused, so converting the non-ASCII sample text into the
  // system charset is expected to succeed and give non-empty output.
  EXPECT_NE(charset, "ANSI_X3.4-1968");
  EXPECT_EQ(ConvertEncoding(kUtf8, "UTF-8", charset).empty(), false);
}

}  // namespace
}  // namespace ferrox
