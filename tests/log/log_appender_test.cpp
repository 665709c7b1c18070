/*
 * Tests the log appenders. A memory appender keeps time-stamped lines and, when given a maximum,
 * trims its joined text to that size at periodic checks. A file appender adds stamped, CRLF-ended
 * lines to a file and throws when the file cannot be opened. Loggers forward each line to their
 * attached appenders, so several tests attach an appender, log, and detach it before reading the
 * result.
 */
#include "log/log_appender.h"

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "parsing/regex.h"
#include "platform/error.h"
#include "support/test_env.h"

namespace ferrox {
namespace {

using ferrox::testing::ReadFileText;
using ferrox::testing::TempDir;
using ferrox::testing::WriteFileText;

// A stamp is the date, then the time, then the milliseconds after a colon.
const std::string kStamp = R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d:\d{3})";

// True when the pattern matches the whole text.
bool WholeMatch(const std::string& text, const std::string& pattern) {
  // The group keeps both anchors around the whole pattern even when the pattern holds
  // alternatives.
  return TRegex("\\A(?:" + pattern + ")\\z").IsMatch(text);
}

TEST(LogAppender, DefaultThresholdIsDebugAndSettersChangeIt) {
  TMemoryLogAppender appender;
  EXPECT_EQ(appender.Threshold(), TLogLevel::Debug);
  appender.SetThresholdError();
  EXPECT_EQ(appender.Threshold(), TLogLevel::Error);
  appender.SetThresholdInfo();
  EXPECT_EQ(appender.Threshold(), TLogLevel::Info);
  appender.SetThresholdDebug();
  EXPECT_EQ(appender.Threshold(), TLogLevel::Debug);
  appender.SetThreshold(TLogLevel::Warn);
  EXPECT_EQ(appender.Threshold(), TLogLevel::Warn);
}

TEST(FileLogAppender, WritesTimeStampedLineWithCrLf) {
  TempDir dir;
  TFileLogAppender appender(dir.File("run.log"));
  TLogger& logger = GetLogger("cmdline");
  logger.AddAppender(&appender);
  logger.Info("Text");
  logger.RemoveAppender(&appender);
  EXPECT_TRUE(
      WholeMatch(ReadFileText(dir.File("run.log")), R"(\[)" + kStamp + R"(\] \[info\]\tText\r\n)"));
}

TEST(FileLogAppender, AppendsToAnExistingFile) {
  TempDir dir;
  const std::string file = dir.File("run.log");
  WriteFileText(file, "earlier\r\n");
  TFileLogAppender appender(file);
  appender.Append("[info]\tone");
  appender.Append("[error]\ttwo");
  EXPECT_TRUE(WholeMatch(ReadFileText(file), "earlier\r\n\\[" + kStamp + "\\] \\[info\\]\tone\r\n" +
                                                 "\\[" + kStamp + "\\] \\[error\\]\ttwo\r\n"));
  EXPECT_EQ(appender.FileName(), file);
}

TEST(FileLogAppender, EmptyFileNameWritesNothing) {
  TempDir dir;
  const auto before = std::filesystem::current_path();
  // Working in the empty temp folder means any file made under an empty or relative name would
  // show up there. The old directory is restored before the check so later tests do not run inside
  // the folder.
  std::filesystem::current_path(dir.Path());
  TFileLogAppender appender("");
  EXPECT_NO_THROW(appender.Append("[info]\tText"));
  const bool empty = std::filesystem::is_empty(dir.Path());
  std::filesystem::current_path(before);
  EXPECT_TRUE(empty);
}

TEST(FileLogAppender, UnwritableFileThrowsWithSystemMessageAndName) {
  TempDir dir;
  // The folder in the path does not exist, so opening fails, and the message must carry the path
  // and the system's text for the missing entry.
  const std::string file = dir.File("missing-folder/run.log");
  TFileLogAppender appender(file);
  TLogger logger("Unwritable");
  logger.AddAppender(&appender);
  try {
    // The appender's error passes out through the logger's Error call.
    logger.Error("lost");
    FAIL() << "no error thrown";
  } catch (const Error& error) {
    const std::string message = error.what();
    EXPECT_NE(message.find(file), std::string::npos) << message;
    EXPECT_NE(message.find("No such file or directory"), std::string::npos) << message;
  }
  // A folder in the file's place cannot be opened as a file either.
  TFileLogAppender folder(dir.Path().string());
  EXPECT_THROW(folder.Append("x"), Error);
}

TEST(MemoryLogAppender, AddsTimeStampAndTab) {
  TMemoryLogAppender appender;
  appender.Append("[debug]\tText");
  ASSERT_EQ(appender.Lines().size(), 1u);
  EXPECT_TRUE(WholeMatch(appender.Lines()[0], kStamp + "\t\\[debug\\]\tText"));
}

TEST(MemoryLogAppender, GetTextJoinsLinesWithCrLf) {
  TMemoryLogAppender appender;
  EXPECT_EQ(appender.GetText(), "");
  appender.Append("a");
  appender.Append("b");
  const auto& lines = appender.Lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(appender.GetText(), lines[0] + "\r\n" + lines[1]);
}

TEST(MemoryLogAppender, ClearEmptiesTheLog) {
  TMemoryLogAppender appender;
  appender.Append("a");
  EXPECT_FALSE(appender.IsEmpty());
  appender.Clear();
  EXPECT_TRUE(appender.IsEmpty());
  EXPECT_EQ(appender.GetText(), "");
}

// The debug log of the program: 1001 lines of 1000 characters overflow 512 KiB.
TEST(MemoryLogAppender, TruncatesToMaximumAtTheCheckAfter1000Lines) {
  constexpr std::size_t kMax = 524288;
  TMemoryLogAppender appender(kMax);
  TLogger logger("Truncation");
  logger.AddAppender(&appender);
  // Each message is 999 letters plus a bar, 1000 characters. With the 23-character stamp, a tab
  // and "[debug]" plus its tab, each line is 1032 characters. The 1000 lines joined by CRLF come
  // to 1,033,998 characters, well above 524,288.
  for (int i = 0; i < 1000; ++i) logger.Debug(std::string(999, 'a' + i % 26) + "|");
  // No check yet: everything is still there.
  EXPECT_EQ(appender.Lines().size(), 1000u);
  const std::string before = appender.GetText();
  EXPECT_GT(before.size(), kMax);

  const std::string last = std::string(999, 'z') + "!";
  logger.Debug(last);
  logger.RemoveAppender(&appender);
  const std::string text = appender.GetText();
  ASSERT_EQ(text.size(), kMax);
  ASSERT_TRUE(text.starts_with("......"));
  EXPECT_TRUE(text.ends_with("[debug]\t" + last));
  const std::string whole = before + "\r\n" + appender.Lines().back();
  // After the cut, the text is six dots plus the last 524,282 characters of the untrimmed text.
  EXPECT_EQ(text.substr(6), whole.substr(whole.size() - (kMax - 6)));
  // The tail is split into lines again: 507 whole 1032-character lines and the cut-off remainder.
  EXPECT_EQ(appender.Lines().size(), 508u);
  // Those 524,282 characters end with 507 lines of 1,034 each counting their CRLF, 524,238 in all.
  // That leaves 44 characters of the cut line behind the dots.
  EXPECT_EQ(appender.Lines().front().size(), 6u + 44u);
}

TEST(MemoryLogAppender, WithoutMaximumNeverTruncates) {
  TMemoryLogAppender appender;
  for (int i = 0; i < 2001; ++i) appender.Append("x");
  EXPECT_EQ(appender.Lines().size(), 2001u);
  EXPECT_FALSE(appender.GetText().starts_with("......"));
}

TEST(MemoryLogAppender, SmallOverflowIsKeptUntilTheNextCheck) {
  TMemoryLogAppender appender(100);
  for (int i = 0; i < 1001; ++i) appender.Append("x");  // check at line 1001 trims
  EXPECT_EQ(appender.GetText().size(), 100u);
  for (int i = 0; i < 1000; ++i) appender.Append("y");  // next check only at the 1001st line
  EXPECT_GT(appender.GetText().size(), 100u);
  appender.Append("y");
  EXPECT_EQ(appender.GetText().size(), 100u);
  EXPECT_TRUE(appender.GetText().starts_with("......"));
}

TEST(MemoryLogAppender, CutNeverSplitsAUtf8Character) {
  TMemoryLogAppender appender(40);
  for (int i = 0; i < 1001; ++i) appender.Append("\xC3\xA9\xC3\xA9\xC3\xA9");  // "ééé"
  const std::string text = appender.GetText();
  ASSERT_TRUE(text.starts_with("......"));
  // After the six dots, 34 bytes are left for two-byte characters. The cut may drop one more byte
  // so that the byte after the dots is never a continuation byte, hence a size of 39 or 40.
  EXPECT_LE(text.size(), 40u);
  EXPECT_GE(text.size(), 39u);
  EXPECT_NE(static_cast<unsigned char>(text[6]) & 0xC0, 0x80);
}

}  // namespace
}  // namespace ferrox
