// Session files as other editors write them: byte-order marks, old Mac and Windows line ends,
// UTF-16; and a query too long for the session reader, which says so.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli_fixture.h"
#include "platform/encoding.h"

namespace ferrox::testing {
namespace {

using Args = std::vector<std::string>;

// Replaces every LF with lineEnd, e.g. "a\nb" with "\r" gives "a\rb". Other characters pass
// through unchanged.
std::string WithLineEnds(const std::string& text, const std::string& lineEnd) {
  std::string converted;
  for (char c : text) {
    if (c == '\n') {
      converted += lineEnd;
    } else {
      converted += c;
    }
  }
  return converted;
}

class SessionFileForm : public CliTest {
 protected:
  void SetUp() override {
    // Every test starts with 20 source rows and an empty target table t.
    CreateSourceTable("t", 20);
    CreateTargetTable("t");
  }
};

TEST_F(SessionFileForm, MarksAndLineEndsOfOtherEditorsReadAsUsual) {
  const std::string session = WriteTableSession("plain.uld", "t", "t", BothLogonSections());
  const std::string text = ReadFileText(session);
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"UTF-8 mark", "\xEF\xBB\xBF" + text},
      {"UTF-8 mark, CR LF", "\xEF\xBB\xBF" + WithLineEnds(text, "\r\n")},
      {"CR only", WithLineEnds(text, "\r")},
      {"UTF-16LE", "\xFF\xFE" + ConvertEncoding(WithLineEnds(text, "\r\n"), "UTF-8", "UTF-16LE")},
      {"UTF-16BE", "\xFE\xFF" + ConvertEncoding(text, "UTF-8", "UTF-16BE")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The target is emptied and the log removed for each form, so SameRows and the log reflect
    // that run alone.
    target_.Connection().ExecSQL("delete from t");
    std::filesystem::remove(LogFile());
    WriteFileText(session, c.bytes);
    const ProgramRun run = Run({"session=" + session, "logfile=" + LogFile()});
    EXPECT_EQ(run.ExitStatus, 0) << run.Output << LogText();
    EXPECT_TRUE(SameRows("t", "t"));
  }
}

TEST_F(SessionFileForm, BrokenUtf16IsRefusedNamingTheEncoding) {
  // The session has no logon sections; logon comes from the arguments, so only the file's encoding
  // can make the run fail.
  const std::string session = WriteTableSession("broken.uld", "t", "t", "");
  // An odd number of bytes after the mark cannot be UTF-16.
  WriteFileText(session,
                "\xFF\xFE" + ConvertEncoding(ReadFileText(session), "UTF-8", "UTF-16LE") + "\x41");
  const Args logon = LogonParams();
  Args arguments{"session=" + session, "logfile=" + LogFile()};
  arguments.insert(arguments.end(), logon.begin(), logon.end());
  const ProgramRun run = Run(arguments);
  EXPECT_EQ(run.ExitStatus, 1) << run.Output;
  const std::string log = LogText();
  EXPECT_NE(log.find("[error]\tCannot read \"" + session + "\": The text is UTF-16LE"),
            std::string::npos)
      << log;
  EXPECT_TRUE(HasLogLine(log, "error", "session failed to load: " + session)) << log;
  // The run stops at loading the session, so no row reaches the target.
  EXPECT_EQ(CountRows(target_, "t"), 0);
}

TEST_F(SessionFileForm, AQueryCutAtTheReadersLimitIsAWarning) {
  const std::string session = File("long.ulq");
  // The query's end is a comment line, so what is left still runs.
  const std::string sql =
      "select * from " + source_.Schema() + ".t where id <= 10{<br>}-- " + std::string(700000, 'x');
  WriteFileText(session,
                "[Load]\nConvertType=QueryToTable\nSourceType=Query\nDestType=Table\nSql=" + sql +
                    "\nDestSchema=" + target_.Schema() + "\nDestTable=t\nLoadType=0\n\n" +
                    BothLogonSections());
  const ProgramRun run = Run({"session=" + session, "logfile=" + LogFile()});
  EXPECT_EQ(run.ExitStatus, 0) << run.Output;
  const std::string log = LogText();
  EXPECT_TRUE(HasLogLine(log, "warn",
                         "Key \"Sql\" of section [Load] in \"" + session + "\" is " +
                             std::to_string(sql.size()) +
                             " bytes long; only the first 614401 bytes are read."))
      << log.substr(0, 2000);
  // The surviving query selects ids up to 10 of the 20, so exactly 10 rows arrive.
  EXPECT_EQ(CountRows(target_, "t"), 10);
}

}  // namespace
}  // namespace ferrox::testing
