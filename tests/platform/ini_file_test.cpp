/*
 * Tests TIniFile, which reads and edits an INI file on disk. Reads parse the file as it is at that
 * moment, and each write replaces the whole file while keeping the lines it does not touch, their
 * order and their line-end style, so most expectations compare the exact file text. The fixture
 * writes test.ini in a TempDir and opens a TIniFile on it. TBigBufferIniFile overrides
 * ValueBufferSize to widen the limit on value length. Names compare without regard to case, values
 * are trimmed and lose one pair of quotes, and damaged input is read as far as it parses.
 */
#include "platform/ini_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "platform/error.h"
#include "support/test_env.h"

namespace ferrox {
namespace {

using testing::ReadFileText;
using testing::TempDir;
using testing::WriteFileText;

/// A reader with a bigger value buffer, as the session file reader has.
class TBigBufferIniFile : public TIniFile {
 public:
  using TIniFile::TIniFile;

 protected:
  // A value of up to one byte less than this is read whole: BiggerBufferReadsLongValuesWhole reads
  // 614401 characters intact and cuts anything longer back to that length.
  std::size_t ValueBufferSize() const override { return 614402; }
};

class IniFileTest : public ::testing::Test {
 protected:
  std::string Path() const { return dir_.File("test.ini"); }
  // Replaces test.ini with exactly the given text before opening it, so each case starts from
  // known content.
  TIniFile File(const std::string& text) {
    WriteFileText(Path(), text);
    return TIniFile(Path());
  }
  TempDir dir_;
};

TEST_F(IniFileTest, NamesAreComparedWithoutRegardToCase) {
  TIniFile ini = File("[Convert]\r\nSourceTable=orders\r\n");
  EXPECT_EQ(ini.ReadString("CONVERT", "sourcetable", "x"), "orders");
  EXPECT_TRUE(ini.SectionExists("convert"));
  EXPECT_TRUE(ini.ValueExists("convert", "SOURCETABLE"));
  ini.WriteString("convert", "SOURCETABLE", "items");
  // The section header keeps its stored spelling, [Convert], while the key takes the spelling
  // passed to the write, SOURCETABLE.
  EXPECT_EQ(ReadFileText(Path()), "[Convert]\r\nSOURCETABLE=items\r\n");
}

TEST_F(IniFileTest, ValuesAreTrimmedAndLoseOnePairOfQuotes) {
  struct Case {
    const char* line;
    const char* expected;
  };
  // Blanks and tabs are trimmed around both key and value. One pair of double quotes is removed
  // only when the value both starts and ends with one, so a lone opening quote stays. The value
  // begins after the first '=', so later '=' signs belong to it.
  const Case cases[] = {
      {"k=plain", "plain"},
      {"  k \t=  \t spaced out \t ", "spaced out"},
      {"k=\"  quoted blanks  \"", "  quoted blanks  "},
      {"k=\"\"twice\"\"", "\"twice\""},
      {"k=\"open only", "\"open only"},
      {"k=\"", "\""},
      {"k=", ""},
      {"k=a=b==c", "a=b==c"},
      {"k = x=\"y\"", "x=\"y\""},
  };
  for (const Case& c : cases) {
    TIniFile ini = File(std::string("[s]\n") + c.line + "\n");
    EXPECT_EQ(ini.ReadString("s", "k", "default"), c.expected) << c.line;
  }
}

TEST_F(IniFileTest, MissingKeySectionOrFileGivesDefault) {
  // A file that does not exist reads like an empty one: defaults are returned, there are no
  // sections, and no error is raised.
  TIniFile missing(dir_.File("none.ini"));
  EXPECT_EQ(missing.ReadString("s", "k", "def"), "def");
  EXPECT_TRUE(missing.ReadSections().empty());
  EXPECT_FALSE(missing.SectionExists("s"));
  TIniFile ini = File("[s]\nk=1\n[t]\n");
  EXPECT_EQ(ini.ReadString("s", "other", "def"), "def");
  EXPECT_EQ(ini.ReadString("u", "k", "def"), "def");
  // A header with no keys below it still counts as an existing section.
  EXPECT_TRUE(ini.SectionExists("t"));
  EXPECT_FALSE(ini.ValueExists("t", "k"));
}

TEST_F(IniFileTest, RewrittenKeyIsReplacedWhereItStands) {
  TIniFile ini = File("[a]\r\nx=1\r\ny=2\r\nz=3\r\n[b]\r\ny=9\r\n");
  ini.WriteString("a", "Y", "new value");
  // Only the Y in [a] is rewritten, on its original line with the file's CRLF ending. The y in [b]
  // stays untouched.
  EXPECT_EQ(ReadFileText(Path()), "[a]\r\nx=1\r\nY=new value\r\nz=3\r\n[b]\r\ny=9\r\n");
}

TEST_F(IniFileTest, NewKeyGoesToTheEndOfItsSection) {
  TIniFile ini = File("[a]\nx=1\ngarbage line\n\n\n[b]\ny=2\n");
  ini.WriteString("a", "new", "v");
  // The new key goes after the last non-blank line of the section, here the unparsable garbage
  // line, and the blank lines stay between it and [b].
  EXPECT_EQ(ReadFileText(Path()), "[a]\nx=1\ngarbage line\nnew=v\n\n\n[b]\ny=2\n");
  ini.WriteString("b", "other", "w");
  EXPECT_EQ(ReadFileText(Path()), "[a]\nx=1\ngarbage line\nnew=v\n\n\n[b]\ny=2\nother=w\n");
  // ReadSection lists only lines with a key and '=', so garbage line is not reported.
  EXPECT_EQ(ini.ReadSection("a"), (std::vector<std::string>{"x", "new"}));
}

TEST_F(IniFileTest, NewSectionGoesToTheEndOfTheFile) {
  TIniFile ini = File("[a]\r\nx=1\r\n");
  ini.WriteString("c", "k", "v");
  ini.WriteString("b", "k", "w");
  // New sections are appended in the order they are written and use the CRLF ending the file
  // already has.
  EXPECT_EQ(ReadFileText(Path()), "[a]\r\nx=1\r\n[c]\r\nk=v\r\n[b]\r\nk=w\r\n");
  EXPECT_EQ(ini.ReadSections(), (std::vector<std::string>{"a", "c", "b"}));
}

TEST_F(IniFileTest, NewFileIsWrittenWithCrLfAndEveryWriteIsOnDiskAtOnce) {
  TIniFile ini(Path());
  ini.WriteString("Convert", "SourceTable", "orders");
  EXPECT_EQ(ReadFileText(Path()), "[Convert]\r\nSourceTable=orders\r\n");
  // Another writer changes the file: the next read sees it, nothing is cached.
  WriteFileText(Path(), "[Convert]\nSourceTable=changed\n");
  // The write reached the disk at once, and this read sees text written outside the TIniFile, so
  // nothing is served from memory.
  EXPECT_EQ(ini.ReadString("Convert", "SourceTable", ""), "changed");
}

TEST_F(IniFileTest, LfFilesAreReadAndKeepTheirLineEnds) {
  TIniFile ini = File("[s]\nk=lf value\nm=2");
  EXPECT_EQ(ini.ReadString("s", "k", ""), "lf value");
  EXPECT_EQ(ini.ReadString("s", "m", ""), "2");
  ini.WriteInteger("s", "n", 3);
  // The last line had no line break. Appending ends it with LF, the file's style, before adding
  // n=3.
  EXPECT_EQ(ReadFileText(Path()), "[s]\nk=lf value\nm=2\nn=3\n");
}

TEST_F(IniFileTest, CrLfFilesReadWithoutCarriageReturns) {
  TIniFile ini = File("[s]\r\nk=value\r\n[t]\r\nj=\"q\"\r\n");
  EXPECT_EQ(ini.ReadString("s", "k", ""), "value");
  EXPECT_EQ(ini.ReadString("t", "j", ""), "q");
  EXPECT_EQ(ini.ReadSections(), (std::vector<std::string>{"s", "t"}));
}

TEST_F(IniFileTest, DamagedFileIsReadAsFarAsItIsSound) {
  std::string damaged = "orphan=before any section\r\n";
  // The explicit length of 20 keeps the embedded NUL byte and the bytes after it in the string.
  damaged += std::string("\x01\xFF\xFE garbage\0 bytes\r\n", 20);
  damaged +=
      "[s]\r\nno equals sign here\r\n=empty key\r\nk=good\r\n[unclosed\r\nu=1\r\n[t]\r\nlast=trunc";
  TIniFile ini = File(damaged);
  EXPECT_EQ(ini.ReadString("s", "k", ""), "good");
  // A header missing its ']' still opens a section named unclosed.
  EXPECT_EQ(ini.ReadString("unclosed", "u", ""), "1");
  EXPECT_EQ(ini.ReadString("t", "last", ""), "trunc");
  EXPECT_EQ(ini.ReadString("s", "no equals sign here", "def"), "def");
  // Keys that stand before any section header cannot be read, even with an empty section name.
  EXPECT_EQ(ini.ReadString("", "orphan", "def"), "def");
  EXPECT_EQ(ini.ReadSections(), (std::vector<std::string>{"s", "unclosed", "t"}));
  // Writing keeps the lines it does not understand and ends the truncated line.
  ini.WriteString("t", "next", "v");
  std::string written = ReadFileText(Path());
  // 28 bytes is the 27-byte first line with its CRLF plus the first control byte. Both must
  // survive the rewrite unchanged.
  EXPECT_EQ(written.substr(0, 28), "orphan=before any section\r\n\x01");
  EXPECT_NE(written.find("no equals sign here\r\n"), std::string::npos);
  EXPECT_TRUE(written.ends_with("[t]\r\nlast=trunc\r\nnext=v\r\n")) << written;
}

TEST_F(IniFileTest, ValueIsCutAt2047CharactersByDefault) {
  std::string longValue(5000, 'v');
  TIniFile ini = File("[s]\nk=" + longValue + "\n");
  // With the default buffer, ReadString and ReadSectionValues both cut a value to 2047 bytes.
  EXPECT_EQ(ini.ReadString("s", "k", ""), longValue.substr(0, 2047));
  EXPECT_EQ(ini.ReadSectionValues("s").at(0).second.size(), 2047u);
}

TEST_F(IniFileTest, CutNeverSplitsAUtf8Character) {
  // 2046 ASCII characters, then "é" (two bytes) straddling the 2047-byte limit.
  std::string value = std::string(2046, 'a') + "\xC3\xA9" + "tail";
  TIniFile ini = File("[s]\nk=" + value + "\n");
  // The two-byte character that would straddle the limit is dropped whole, so the result is 2046
  // bytes and holds no half character.
  EXPECT_EQ(ini.ReadString("s", "k", ""), std::string(2046, 'a'));
}

TEST_F(IniFileTest, BiggerBufferReadsLongValuesWhole) {
  std::string longValue;
  // Builds distinct text of exactly 614401 characters, one less than the larger buffer size.
  for (int i = 0; longValue.size() < 614401; ++i) longValue += "select " + std::to_string(i) + ";";
  longValue.resize(614401);
  TBigBufferIniFile ini(Path());
  ini.WriteString("Convert", "Sql", longValue);
  ini.WriteString("Convert", "After", "x");
  EXPECT_EQ(ini.ReadString("Convert", "Sql", ""), longValue);
  ini.WriteString("Convert", "Sql", longValue + "more");
  // The longer value is stored, but reading it back still yields only the first 614401 characters.
  EXPECT_EQ(ini.ReadString("Convert", "Sql", ""), longValue);
  // Rewriting Sql keeps it in place ahead of the later key After.
  EXPECT_EQ(ini.ReadSection("Convert"), (std::vector<std::string>{"Sql", "After"}));
}

TEST_F(IniFileTest, IntegersAndBooleansAreParsedLikeProfileIntegers) {
  struct Case {
    const char* text;
    std::int64_t integer;  // read with default -7
    bool boolean;          // read with default true
  };
  // Integers allow blanks and a sign, a 0x or $ prefix for hex, and the full 64-bit range.
  // Overflow, trailing text, a bare prefix, decimals and empty text give the default. Quotes are
  // removed before parsing. ReadBool is false only for an integer that parses to 0. Any other
  // text, such as true or yes, gives the default, as the checks below also show.
  const Case cases[] = {
      {"42", 42, true},
      {"  -13  ", -13, true},
      {"+5", 5, true},
      {"0", 0, false},
      {"0x1F", 31, true},
      {"0XfF", 255, true},
      {"$10", 16, true},
      {"-0x10", -16, true},
      {"9223372036854775807", INT64_MAX, true},
      {"-9223372036854775808", INT64_MIN, true},
      {"9223372036854775808", -7, true},
      {"12abc", -7, true},
      {"abc", -7, true},
      {"0x", -7, true},
      {"$", -7, true},
      {"1.5", -7, true},
      {"", -7, true},
      {"true", -7, true},
      {"\"7\"", 7, true},
  };
  for (const Case& c : cases) {
    TIniFile ini = File(std::string("[s]\nk=") + c.text + "\n");
    EXPECT_EQ(ini.ReadInteger("s", "k", -7), c.integer) << c.text;
    EXPECT_EQ(ini.ReadBool("s", "k", true), c.boolean) << c.text;
  }
  TIniFile ini = File("[s]\nzero=0\nword=yes\n");
  EXPECT_FALSE(ini.ReadBool("s", "word", false));
  EXPECT_FALSE(ini.ReadBool("s", "missing", false));
  EXPECT_FALSE(ini.ReadBool("s", "zero", true));
}

TEST_F(IniFileTest, WritesIntegersAndBooleansAsText) {
  TIniFile ini(Path());
  ini.WriteInteger("s", "i", -1234567890123);
  ini.WriteBool("s", "yes", true);
  ini.WriteBool("s", "no", false);
  // Booleans are written as 1 and 0, and a new file gets CRLF line ends.
  EXPECT_EQ(ReadFileText(Path()), "[s]\r\ni=-1234567890123\r\nyes=1\r\nno=0\r\n");
  EXPECT_EQ(ini.ReadInteger("s", "i", 0), -1234567890123);
}

TEST_F(IniFileTest, SectionListingsKeepFileOrder) {
  // Only the first header of a section and the first occurrence of a key count. [ONE] repeats one
  // in another case, so its c=3 is never seen, and B=dup repeats b.
  TIniFile ini = File("[one]\nb=2\na=1\nB=dup\n[two]\n[ONE]\nc=3\n");
  EXPECT_EQ(ini.ReadSections(), (std::vector<std::string>{"one", "two"}));
  EXPECT_EQ(ini.ReadSection("One"), (std::vector<std::string>{"b", "a"}));
  using Pairs = std::vector<std::pair<std::string, std::string>>;
  EXPECT_EQ(ini.ReadSectionValues("one"), (Pairs{{"b", "2"}, {"a", "1"}}));
  EXPECT_TRUE(ini.ReadSection("two").empty());
  EXPECT_TRUE(ini.ReadSection("none").empty());
}

TEST_F(IniFileTest, EraseSectionAndDeleteKeyRemoveTheirLines) {
  TIniFile ini = File("[a]\nx=1\ny=2\n[b]\nz=3\n[A]\nw=4\n");
  ini.DeleteKey("a", "X");
  EXPECT_EQ(ReadFileText(Path()), "[a]\ny=2\n[b]\nz=3\n[A]\nw=4\n");
  // A case-insensitive match removes both [a] and [A] with all their lines.
  ini.EraseSection("A");
  EXPECT_EQ(ReadFileText(Path()), "[b]\nz=3\n");
  // Deleting a missing key or section leaves the file unchanged.
  ini.DeleteKey("none", "x");
  ini.EraseSection("none");
  EXPECT_EQ(ReadFileText(Path()), "[b]\nz=3\n");
}

TEST_F(IniFileTest, WriteIntoMissingFolderNamesFileAndSystemMessage) {
  std::string path = dir_.File("missing/folder/test.ini");
  TIniFile ini(path);
  try {
    ini.WriteString("s", "k", "v");
    FAIL() << "no error";
  } catch (const Error& error) {
    // The message carries the path and the system's error text, and the write must not create the
    // missing folders.
    EXPECT_EQ(std::string(error.what()),
              "Cannot write file \"" + path + "\": No such file or directory");
  }
  EXPECT_FALSE(std::filesystem::exists(dir_.Path() / "missing"));
}

TEST_F(IniFileTest, TextsThatCannotBeReadBackAreRefused) {
  TIniFile ini = File("[s]\nk=1\n");
  // Line breaks in a value, '=' in a key or a leading '[' would read back differently, so these
  // writes throw. A ']' in a section name throws too, and the file stays unchanged.
  const std::pair<const char*, const char*> cases[] = {
      {"k", "two\nlines"}, {"k", "cr\r"}, {"a=b", "v"}, {"[k", "v"}};
  for (const auto& [key, value] : cases) {
    EXPECT_THROW(ini.WriteString("s", key, value), Error) << key;
  }
  EXPECT_THROW(ini.WriteString("s]", "k", "v"), Error);
  EXPECT_EQ(ReadFileText(Path()), "[s]\nk=1\n");
}

TEST_F(IniFileTest, WritesReplaceTheFileAndKeepItsPermissions) {
  TIniFile ini = File("[s]\nk=1\n");
  ASSERT_EQ(chmod(Path().c_str(), 0640), 0);
  ini.WriteString("s", "k", "2");
  struct stat info {};
  ASSERT_EQ(stat(Path().c_str(), &info), 0);
  // After the rewrite the file keeps mode 0640, and the folder holds only that file.
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  int entries = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir_.Path())) {
    (void)entry;
    ++entries;
  }
  EXPECT_EQ(entries, 1) << "a temporary file was left behind";
}

TEST_F(IniFileTest, SymbolicLinkStaysALink) {
  TIniFile target = File("[s]\nk=1\n");
  std::string link = dir_.File("link.ini");
  // Writing through the link changes the target and leaves the link as a link, not a regular file.
  std::filesystem::create_symlink(Path(), link);
  TIniFile ini(link);
  ini.WriteString("s", "k", "2");
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(target.ReadString("s", "k", ""), "2");
}

}  // namespace
}  // namespace ferrox
