// A row the target refuses: the log shows the start of its values and their lengths, the
// bad-row file the whole values; and every run's bad-row file outlives the runs after it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "cli_fixture.h"

namespace ferrox::testing {
namespace {

// At 2 MiB (2,097,152 bytes) the value is far over the 65535 bytes a TEXT column holds. That makes
// row 2 the refused row. The same number is the length the log and bad-row file checks expect.
constexpr std::size_t kBigSize = 2 * 1024 * 1024;

class RejectedRow : public CliTest {
 protected:
  void SetUp() override {
    source_.Connection().ExecSQL("CREATE TABLE big (id INT PRIMARY KEY, note LONGTEXT)");
    // Rows 1 and 3 fit the target and only row 2 fails, so a run writes exactly 2 rows.
    source_.Connection().ExecSQL("INSERT INTO big VALUES (1, 'small'), (2, REPEAT('a', " +
                                 std::to_string(kBigSize) + ")), (3, 'ok')");
    // TEXT holds 65535 bytes: the big value is refused.
    target_.Connection().ExecSQL("CREATE TABLE big (id INT PRIMARY KEY, note TEXT)");
  }

  std::string WriteSession(const std::string& fileName) {
    return WriteTableSession(fileName, "big", "big", BothLogonSections());
  }

  std::string BadFile(const std::string& name) const {
    // Bad-row files are looked for under the fixture's home, in Documents/MysqlFerrox. The first
    // one for a table is named "<source schema>.big_bad.csv".
    return (home_.Path() / "Documents" / "MysqlFerrox" / name).string();
  }
};

TEST_F(RejectedRow, TheLogCutsTheValueAndTheBadRowFileKeepsItWhole) {
  const std::string session = WriteSession("big.uld");
  const ProgramRun run = Run({"session=" + session, "logfile=" + LogFile()});
  // A run that refused a row exits with 1. Only the first 4000 characters of the log are printed,
  // since a log holding the whole value would be megabytes long.
  EXPECT_EQ(run.ExitStatus, 1) << run.Output << LogText().substr(0, 4000);
  EXPECT_EQ(CountRows(target_, "big"), 2);

  const std::string log = LogText();
  // The log shows the first 256 characters, then "... (2097152 bytes)" and the full length, with
  // the line ended by CR LF.
  EXPECT_NE(
      log.find("Col: 1  Value: " + std::string(256, 'a') + "... (" + std::to_string(kBigSize) +
               " bytes)  Length: " + std::to_string(kBigSize) + "\r\n"),
      std::string::npos)
      << log.substr(0, 4000);
  // A log under 64 KiB proves the 2 MiB value was written nowhere in it, not just cut on this one
  // line.
  EXPECT_LT(log.size(), 64u * 1024u);

  const std::string badFile = BadFile(source_.Schema() + ".big_bad.csv");
  EXPECT_NE(log.find("Please see the Bad File: " + badFile + "."), std::string::npos) << log;
  // The bad-row file starts with a UTF-8 byte-order mark, then every value of the refused row in
  // double quotes, then CR LF.
  EXPECT_EQ(ReadFileText(badFile), "\xEF\xBB\xBF\"2\",\"" + std::string(kBigSize, 'a') + "\"\r\n");
}

TEST_F(RejectedRow, LaterRunsNeitherOverwriteNorRemoveAnEarlierBadRowFile) {
  const std::string session = WriteSession("first.uld");
  const std::string other = WriteSession("other.uld");
  const std::string first = BadFile(source_.Schema() + ".big_bad.csv");
  // A second run must not reuse the first run's file name; it gets the "_2" suffix.
  const std::string second = BadFile(source_.Schema() + ".big_bad_2.csv");

  EXPECT_EQ(Run({"session=" + session, "logfile=" + LogFile()}).ExitStatus, 1);
  const std::string firstText = ReadFileText(first);
  EXPECT_EQ(Run({"session=" + other, "logfile=" + LogFile()}).ExitStatus, 1);
  // The first file keeps its bytes, and the second holds the same text because the same row was
  // refused again.
  EXPECT_EQ(ReadFileText(first), firstText);
  EXPECT_EQ(ReadFileText(second), firstText);
  EXPECT_NE(LogText().find("Please see the Bad File: " + second + "."), std::string::npos);

  // A clean run of either session leaves both files as they were.
  source_.Connection().ExecSQL("UPDATE big SET note = 'fixed' WHERE id = 2");
  // With row 2 updated to 'fixed', the value now fits, so this run refuses nothing and exits 0.
  const ProgramRun clean = Run({"session=" + session, "logfile=" + LogFile()});
  EXPECT_EQ(clean.ExitStatus, 0) << clean.Output << LogText();
  EXPECT_EQ(CountRows(target_, "big"), 3);
  EXPECT_EQ(ReadFileText(first), firstText);
  EXPECT_EQ(ReadFileText(second), firstText);
  // A clean run creates no "_3" file and removes neither earlier file.
  EXPECT_FALSE(std::filesystem::exists(BadFile(source_.Schema() + ".big_bad_3.csv")));
}

}  // namespace
}  // namespace ferrox::testing
