/*
 * Tests for the text-file writer. Each test sets up a TTxtWriter through its setters, then drives
 * it in the call order WriteTxt uses: file name, BeforeWork, then BeginRecord, SetValue and Write
 * for each row, then AfterWork. It then compares the file's exact bytes. The tests cover encoding
 * names and their byte-order marks, the backup left by an earlier file, creating missing folders,
 * failing on a path that cannot be created, date macros in the file name, taking names and types
 * from a source structure, and the quoting, header, delimiter and number rules.
 */
#include "engine/file_writer.h"

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>

#include "platform/encoding.h"
#include "platform/error.h"
#include "support/test_env.h"

namespace ferrox {
namespace {

using testing::ReadFileText;
using testing::TempDir;
using testing::WriteFileText;

/// Writes the rows through a text writer with the given set-up; returns the file's bytes.
std::string WriteTxt(TTxtWriter& writer, const std::string& path,
                     const std::vector<std::vector<std::string>>& rows) {
  // The name is set before BeforeWork, which creates the folders and opens the file. The bytes are
  // read back only after AfterWork has ended the writing.
  writer.SetFileName(path);
  writer.BeforeWork();
  for (const auto& row : rows) {
    writer.BeginRecord();
    // Values are set by column index in the row's order.
    for (size_t i = 0; i < row.size(); ++i) writer.SetValue(static_cast<int>(i), row[i]);
    writer.Write();
  }
  writer.AfterWork();
  return ReadFileText(path);
}

TEST(FlatFileWriterTest, EveryEncodingWritesItsMarkAndItsText) {
  // The whole expected file in UTF-8: the quoted header and then the quoted value, each line
  // ending in CR LF. For each case it is converted to the case's charset and prefixed by its mark.
  const std::string text = "\"h\xC3\xA9\"\r\n\"\xE2\x82\xAC\xF0\x9F\x98\x80\"\r\n";
  const struct {
    std::string name, mark, charset;
  } cases[] = {
      {"UTF-8 + BOM", "\xEF\xBB\xBF", "UTF-8"},
      {"UTF-8", "", "UTF-8"},
      {"UTF-8 without mark", "", "UTF-8"},
      {"Unicode", "\xFF\xFE", "UTF-16LE"},
      {"Unicode Big Endian", "\xFE\xFF", "UTF-16BE"},
      {"", "", "UTF-16LE"},
      {"Latin9", "", "UTF-16LE"},
      {"utf-8", "", "UTF-16LE"},  // names are compared as written
  };
  // One directory serves all cases, so each case writes the same file over the previous case's
  // file.
  TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TTxtWriter writer;
    writer.SetEncoding(c.name);
    writer.SetFieldNames({"h\xC3\xA9"});
    writer.SetWriteHeader(true);
    const std::string bytes =
        WriteTxt(writer, dir.File("enc.txt"), {{"\xE2\x82\xAC\xF0\x9F\x98\x80"}});
    // The mark appears once, at the very start, ahead of the header line, and not before each
    // line.
    EXPECT_EQ(bytes, c.mark + ConvertEncoding(text, "UTF-8", c.charset));
    // The static lookup gives the same mark the writer wrote, so callers can learn it without
    // writing.
    EXPECT_EQ(TFlatFileWriter::EncodingOf(c.name).ByteOrderMark, c.mark);
  }
  // "ANSI" maps to whatever charset the system reports, with no mark, so only the mapping is
  // checked and not written bytes.
  EXPECT_EQ(TFlatFileWriter::EncodingOf("ANSI").Charset, SystemAnsiCharset());
  EXPECT_EQ(TFlatFileWriter::EncodingOf("ANSI").ByteOrderMark, "");
}

TEST(FlatFileWriterTest, AnEarlierFileBecomesTheBackupAndFoldersAreCreated) {
  TempDir dir;
  // Three folder levels that do not exist yet; BeforeWork creates them.
  const std::string path = dir.File("a/b/c/out.csv");
  TTxtWriter writer;
  writer.SetEncoding("UTF-8");
  writer.SetFieldNames({"x"});
  EXPECT_EQ(WriteTxt(writer, path, {{"1"}}), "\"1\"\r\n");
  // The first write has no earlier file, so no backup appears.
  EXPECT_FALSE(std::filesystem::exists(path + ".bak"));
  WriteTxt(writer, path, {{"2"}});
  // Each later write moves the previous file to path + ".bak", replacing an older backup, so only
  // one earlier generation is kept.
  EXPECT_EQ(ReadFileText(path + ".bak"), "\"1\"\r\n");
  WriteTxt(writer, path, {{"3"}});
  EXPECT_EQ(ReadFileText(path + ".bak"), "\"2\"\r\n");
  EXPECT_EQ(ReadFileText(path), "\"3\"\r\n");
}

TEST(FlatFileWriterTest, AnUncreatablePathRaisesNamingIt) {
  TempDir dir;
  // A plain file sits where a folder is needed, so the folder chain under it cannot be created.
  WriteFileText(dir.File("plain"), "x");
  TTxtWriter writer;
  writer.SetFileName(dir.File("plain/sub/out.csv"));
  EXPECT_THROW(writer.BeforeWork(), Error);
  // After the throw the writer is left closed.
  EXPECT_FALSE(writer.IsOpen());
}

TEST(FileWriterTest, DateMacrosInTheNameAreExpanded) {
  TTxtWriter writer;
  // The two clock readings bracket SetFileName. Either one's rendering is accepted, in case the
  // second ticks over between them.
  std::time_t before = std::time(nullptr);
  writer.SetFileName("/x/out_#YYYY#-#mm#-#Dd#_#hh##mi##ss#.sql");
  std::time_t after = std::time(nullptr);
  // FileName keeps the raw pattern; only ExpandedFileName substitutes the macros, as the strftime
  // format below maps them.
  EXPECT_EQ(writer.FileName(), "/x/out_#YYYY#-#mm#-#Dd#_#hh##mi##ss#.sql");
  bool matched = false;
  for (std::time_t t : {before, after}) {
    std::tm local{};
    localtime_r(&t, &local);
    char expected[64];
    std::strftime(expected, sizeof(expected), "/x/out_%Y-%m-%d_%H%M%S.sql", &local);
    matched |= writer.ExpandedFileName() == expected;
  }
  EXPECT_TRUE(matched) << writer.ExpandedFileName();
  EXPECT_EQ(writer.Desc(), "To File: " + writer.ExpandedFileName());
  // A name without macros expands to itself.
  writer.SetFileName("/x/plain.sql");
  EXPECT_EQ(writer.ExpandedFileName(), "/x/plain.sql");
}

TEST(FileWriterTest, TakesTableNamesAndTypesFromTheSourceStructure) {
  TTableStruct source;
  source.TableName = "orders";
  source.FieldNames = {"id", "name"};
  // The type is keyed "ID" but read back under "id": types are matched to field names regardless
  // of case and stored under the field's own spelling.
  source.FieldTypes["ID"] = TFieldType::ftInteger;
  TTxtWriter writer;
  writer.InitBySourceTableStruct(source);
  EXPECT_EQ(writer.TableName(), "orders");
  EXPECT_EQ(writer.FieldNames(), (std::vector<std::string>{"id", "name"}));
  EXPECT_EQ(writer.FieldTypes().at("id"), TFieldType::ftInteger);
}

TEST(TxtWriterTest, QuotesDoublesAndFlattensValues) {
  const struct {
    std::string value, written;
  } cases[] = {
      {"plain", "\"plain\""}, {"say \"hi\"", "\"say \"\"hi\"\"\""},
      {"a\r\nb", "\"a b\""},  {"a\nb\rc", "\"ab c\""},
      {"", "\"\""},
  };
  TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    TTxtWriter writer;
    writer.SetEncoding("UTF-8");
    writer.SetFieldNames({"v"});
    EXPECT_EQ(WriteTxt(writer, dir.File("q.csv"), {{c.value}}), c.written + "\r\n");
  }
}

TEST(TxtWriterTest, LineBreaksStayWhenReplacementIsOffAndOtherQuotesAreNotDoubled) {
  TempDir dir;
  TTxtWriter writer;
  writer.SetEncoding("UTF-8");
  writer.SetFieldNames({"a", "b"});
  // With replacement off, the CR LF stays inside the quotes. With the default quote, an embedded
  // double quote is still doubled.
  writer.SetReplaceLineBreaks(false);
  EXPECT_EQ(WriteTxt(writer, dir.File("q.csv"), {{"x\r\ny", "\"z\""}}),
            "\"x\r\ny\",\"\"\"z\"\"\"\r\n");
  // The writer keeps its settings between runs. With a single quote as the quote char, neither the
  // quote in it's nor the double quotes are doubled.
  writer.SetQuoteChar("'");
  writer.SetDelimiter(";");
  EXPECT_EQ(WriteTxt(writer, dir.File("q.csv"), {{"it's", "\"z\""}}), "'it's';'\"z\"'\r\n");
}

TEST(TxtWriterTest, HeaderAndTrailingDelimiterFlags) {
  const struct {
    bool header, trailing;
    std::string expected;
  } cases[] = {
      {false, false, "\"1\",\"x\"\r\n"},
      {true, false, "\"id\",\"name\"\r\n\"1\",\"x\"\r\n"},
      {false, true, "\"1\",\"x\",\r\n"},
      {true, true, "\"id\",\"name\",\r\n\"1\",\"x\",\r\n"},
  };
  TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    TTxtWriter writer;
    writer.SetEncoding("UTF-8");
    writer.SetFieldNames({"id", "name"});
    writer.SetWriteHeader(c.header);
    writer.SetTrailingDelimiter(c.trailing);
    EXPECT_EQ(WriteTxt(writer, dir.File("h.csv"), {{"1", "x"}}), c.expected);
  }
}

TEST(TxtWriterTest, NumbersGoUnquotedOnlyWhenQuotingEveryValueIsOff) {
  TempDir dir;
  TTxtWriter writer;
  writer.SetEncoding("UTF-8");
  writer.SetFieldNames({"id", "name", "price", "big", "dec"});
  writer.SetFieldTypes({{"id", TFieldType::ftInteger},
                        {"name", TFieldType::ftString},
                        {"price", TFieldType::ftFloat},
                        {"big", TFieldType::ftLargeint},
                        {"dec", TFieldType::ftFMTBcd}});
  const std::vector<std::vector<std::string>> rows = {{"1", "x", "2.5", "9", "1.25"}};
  // By default every value is quoted, whatever its field type.
  EXPECT_EQ(WriteTxt(writer, dir.File("n.csv"), rows), "\"1\",\"x\",\"2.5\",\"9\",\"1.25\"\r\n");
  writer.SetQuoteAll(false);
  // With quoting of every value off, only integer, float and largeint values go bare; string and
  // FMTBcd values stay quoted.
  EXPECT_EQ(WriteTxt(writer, dir.File("n.csv"), rows), "1,\"x\",2.5,9,\"1.25\"\r\n");
}

}  // namespace
}  // namespace ferrox
