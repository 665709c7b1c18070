/*
 * Round-trips the row-selection and miscellaneous options that a session file keeps in its [Load]
 * section. Each test either saves options with SaveToFile or writes raw lines with SessionWith,
 * then reads them back with LoadFromFile. It checks the loaded fields, the keys present in the
 * section (through TIniFile) and IsSame. The cases also cover unparsable numbers, missing keys and
 * case variants, and the value each one falls back to.
 */
#include "options/convert_rows_select_options.h"

#include <gtest/gtest.h>

#include "platform/ini_file.h"
#include "support/test_env.h"

namespace ferrox {
namespace {

// count_ gives each SessionWith call a new file (s1.uld, s2.uld, ...), so looped cases never read
// an earlier case's file.
class RowsAndMiscOptionsTest : public ::testing::Test {
 protected:
  /// A session file holding one [Load] section with the given lines.
  std::string SessionWith(const std::string& lines) {
    const std::string file = dir_.File("s" + std::to_string(++count_) + ".uld");
    // The lines follow the header directly, so callers end each line with \n themselves.
    testing::WriteFileText(file, "[Load]\n" + lines);
    return file;
  }

  testing::TempDir dir_;
  int count_ = 0;
};

TEST_F(RowsAndMiscOptionsTest, RowSelectionRoundTrip) {
  TConvertRowsSelectOptions saved;
  saved.LoadRowsType = "Part";
  saved.LoadRows = 1000;
  saved.SkipRows = 20;
  const std::string file = dir_.File("rows.uld");
  saved.SaveToFile(file, "Load");
  // Exactly these three keys are written, in this order.
  EXPECT_EQ(TIniFile(file).ReadSection("Load"),
            (std::vector<std::string>{"LoadRowsType", "LoadRows", "SkipRows"}));

  TConvertRowsSelectOptions loaded;
  loaded.LoadFromFile(file, "Load");
  EXPECT_EQ(loaded.LoadRowsType, "Part");
  EXPECT_EQ(loaded.LoadRows, 1000);
  EXPECT_EQ(loaded.SkipRows, 20);
  EXPECT_TRUE(loaded.IsSame(saved));

  loaded.SkipRows = 21;
  EXPECT_FALSE(loaded.IsSame(saved));
  loaded.SkipRows = 20;
  loaded.LoadRowsType = "part";
  // IsSame compares LoadRowsType case-sensitively, although IsPart ignores case.
  EXPECT_FALSE(loaded.IsSame(saved));
}

TEST_F(RowsAndMiscOptionsTest, RowSelectionDefaultsAndUnreadableNumbers) {
  TConvertRowsSelectOptions loaded;
  loaded.LoadRowsType = "Part";
  // These values are set beforehand to show that loading replaces them: a missing LoadRowsType
  // gives "", not "Part".
  loaded.LoadRows = 5;
  loaded.LoadFromFile(SessionWith("LoadRows=lots\nSkipRows=0x10\n"), "Load");
  EXPECT_EQ(loaded.LoadRowsType, "");
  // "lots" does not parse, so LoadRows becomes 0, not the earlier 5.
  EXPECT_EQ(loaded.LoadRows, 0);
  // "0x10" reads as hex 16, so the reader accepts a 0x prefix.
  EXPECT_EQ(loaded.SkipRows, 16);
}

TEST_F(RowsAndMiscOptionsTest, OnlyPartInAnyCaseRestrictsRows) {
  const std::pair<const char*, bool> cases[] = {{"Part", true},  {"PART", true}, {"part", true},
                                                {"All", false},  {"", false},    {"Partial", false},
                                                {" Part", false}};
  for (const auto& [type, isPart] : cases) {
    TConvertRowsSelectOptions options;
    options.LoadRowsType = type;
    EXPECT_EQ(options.IsPart(), isPart) << '"' << type << '"';
  }
  TConvertRowsSelectOptions loaded;
  loaded.LoadFromFile(SessionWith("LoadRowsType=PART\n"), "Load");
  EXPECT_TRUE(loaded.IsPart());
}

TEST_F(RowsAndMiscOptionsTest, MiscRoundTrip) {
  TConvertMiscOptions saved;
  saved.ErrorsToAllow = 0;
  saved.LogFile = "/var/log/ferrox/run 1.log";
  const std::string file = dir_.File("misc.uld");
  saved.SaveToFile(file, "Load");
  EXPECT_EQ(TIniFile(file).ReadSection("Load"),
            (std::vector<std::string>{"ErrorsToAllow", "LogFile"}));

  TConvertMiscOptions loaded;
  loaded.LoadFromFile(file, "Load");
  EXPECT_EQ(loaded.ErrorsToAllow, 0);
  EXPECT_EQ(loaded.LogFile, "/var/log/ferrox/run 1.log");
  EXPECT_TRUE(loaded.IsSame(saved));
  loaded.LogFile = "/var/log/ferrox/run 2.log";
  EXPECT_FALSE(loaded.IsSame(saved));
  // IsSame throws Error when it is handed options of another type.
  EXPECT_THROW(loaded.IsSame(TConvertRowsSelectOptions()), Error);
}

TEST_F(RowsAndMiscOptionsTest, ErrorsToAllowDefaultsTo50) {
  // Unlike LoadRows, an unreadable value falls back to 50, and "12abc" with trailing junk counts
  // as unreadable; " 7 " with spaces reads as 7, and 0 stays 0.
  const std::pair<const char*, long long> cases[] = {{"", 50},
                                                     {"ErrorsToAllow=\n", 50},
                                                     {"ErrorsToAllow=many\n", 50},
                                                     {"ErrorsToAllow=12abc\n", 50},
                                                     {"ErrorsToAllow= 7 \n", 7},
                                                     {"ErrorsToAllow=0\n", 0}};
  for (const auto& [lines, expected] : cases) {
    TConvertMiscOptions loaded;
    // Starting from 3 shows that every case overwrites the field.
    loaded.ErrorsToAllow = 3;
    loaded.LoadFromFile(SessionWith(lines), "Load");
    EXPECT_EQ(loaded.ErrorsToAllow, expected) << lines;
  }
}

// Verify and Resume are off unless a session says so; a file of an older release has neither
// key, and turning one off again rewrites it instead of leaving it on in the file.
TEST_F(RowsAndMiscOptionsTest, VerifyAndResumeAreWrittenOnlyOnceSwitchedOn) {
  const std::string file = dir_.File("misc.uld");
  TConvertMiscOptions options;
  options.SaveToFile(file, "Load");
  EXPECT_FALSE(TIniFile(file).ValueExists("Load", "Verify"));
  EXPECT_FALSE(TIniFile(file).ValueExists("Load", "Resume"));

  options.Verify = options.Resume = true;
  options.SaveToFile(file, "Load");
  TConvertMiscOptions loaded;
  loaded.LoadFromFile(file, "Load");
  EXPECT_TRUE(loaded.Verify);
  EXPECT_TRUE(loaded.Resume);
  EXPECT_TRUE(loaded.IsSame(options));

  options.Verify = false;
  options.SaveToFile(file, "Load");
  loaded.LoadFromFile(file, "Load");
  EXPECT_FALSE(loaded.Verify);
  EXPECT_TRUE(loaded.Resume);
  // Resume is still on, so the loaded options differ from the defaults.
  EXPECT_FALSE(loaded.IsSame(TConvertMiscOptions{}));
}

// ReportFile and FailOnEmpty: absent from a session that uses neither, read back as saved, and
// cleared in the file when cleared in the session.
TEST_F(RowsAndMiscOptionsTest, ReportFileAndFailOnEmptyRoundTripAndAreWrittenOnlyWhenUsed) {
  const std::string file = dir_.File("report.uld");
  TConvertMiscOptions options;
  options.SaveToFile(file, "Load");
  EXPECT_FALSE(TIniFile(file).ValueExists("Load", "ReportFile"));
  EXPECT_FALSE(TIniFile(file).ValueExists("Load", "FailOnEmpty"));

  options.ReportFile = "/var/reports/night run.json";
  options.FailOnEmpty = true;
  options.SaveToFile(file, "Load");
  TConvertMiscOptions loaded;
  loaded.LoadFromFile(file, "Load");
  EXPECT_EQ(loaded.ReportFile, "/var/reports/night run.json");
  EXPECT_TRUE(loaded.FailOnEmpty);
  EXPECT_TRUE(loaded.IsSame(options));
  EXPECT_FALSE(loaded.IsSame(TConvertMiscOptions{}));

  options.ReportFile.clear();
  options.FailOnEmpty = false;
  options.SaveToFile(file, "Load");
  loaded.LoadFromFile(file, "Load");
  EXPECT_EQ(loaded.ReportFile, "");
  EXPECT_FALSE(loaded.FailOnEmpty);
  // After clearing, the loaded options equal the defaults again, so no value is left over in the
  // file.
  EXPECT_TRUE(loaded.IsSame(TConvertMiscOptions{}));
}

}  // namespace
}  // namespace ferrox
