/*
 * Tests how TBadFileCreator saves rejected rows as CSV files. An in-memory reader stands in for
 * the source: the creator reads the current row from it each time AddBadRow is called, and reads
 * the preferred path from BadFileName. Each run calls SetReader, then StartCreate, then AddBadRow
 * or AddBadValues, then FinishCreate. A written file starts with a UTF-8 BOM, quotes every value
 * and ends every line with CRLF. The tests also check how file names are chosen, the fallback to
 * the documents folder, and that a run without bad rows writes nothing.
 */
#include "engine/bad_file_creator.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/data_reader.h"
#include "log/log.h"
#include "log/log_appender.h"
#include "platform/special_folders.h"
#include "support/test_env.h"

namespace ferrox {
namespace {

namespace fs = std::filesystem;
using testing::ReadFileText;
using testing::ScopedHome;
using testing::TempDir;
using testing::WriteFileText;

// These are the three bytes of the UTF-8 byte order mark, and every expected file starts with
// them.
const std::string kBom = "\xEF\xBB\xBF";

/// Rows in memory with a chosen bad-row file.
class TRowsReader : public TDataReader {
 public:
  // Rows are numbered from 1. Row 1 is current right after construction, so an AddBadRow with no
  // Next before it saves the first row.
  TRowsReader(std::vector<std::string> names, std::vector<std::vector<std::string>> rows,
              std::string badFile, bool header = false)
      : names_(std::move(names)), rows_(std::move(rows)), badFile_(std::move(badFile)) {
    // This sets the inherited flag that makes the creator write a header line built from
    // ColumnName.
    hasHeaderLine_ = header;
    currentIndex_ = 1;
  }
  void Open() override { currentIndex_ = 1; }
  void Close() override {}
  void GotoIndex(int index) override { currentIndex_ = index; }
  // currentIndex_ runs from 1 to the row count. Value subtracts one to index rows_, so after the
  // last Next the at() call below throws instead of reading past the end.
  bool HasNext() const override { return currentIndex_ <= static_cast<int>(rows_.size()); }
  void Next() override { ++currentIndex_; }
  std::string ColumnName(int column) const override { return names_.at(column); }
  std::string_view Value(int column) const override {
    return rows_.at(currentIndex_ - 1).at(column);
  }
  long long RowCount() const override { return static_cast<long long>(rows_.size()); }
  int ColumnCount() const override { return static_cast<int>(names_.size()); }
  std::string Desc() const override { return "rows"; }
  // This is the path the creator tries first.
  std::string BadFileName() const override { return badFile_; }

 private:
  std::vector<std::string> names_;
  std::vector<std::vector<std::string>> rows_;
  std::string badFile_;
};

class BadFileCreatorTest : public ::testing::Test {
 protected:
  // A file name is appended directly to GetDocumentsSubFolder, so these tests rely on that folder
  // path ending in a separator.
  std::string BadPath() { return GetDocumentsSubFolder("MysqlFerrox") + "orders_bad.csv"; }

  ScopedHome home_;
};

// The first run takes orders_bad.csv. The second run finds that file taken and finds a stranger's
// orders_bad_2.csv.bak, so it writes orders_bad_3.csv. The clean runs after that delete, rename
// and back up nothing.
TEST_F(BadFileCreatorTest, EachRunWithBadRowsGetsItsOwnFileAndOthersFilesStay) {
  TRowsReader reader({"id", "name"}, {{"1", "a"}, {"2", "b"}, {"3", "c"}}, BadPath());
  // A file another program left under the next free name is passed over too.
  const std::string second = GetDocumentsSubFolder("MysqlFerrox") + "orders_bad_2.csv";
  // A backup under a numbered name blocks that number, even though orders_bad_2.csv itself does
  // not exist.
  WriteFileText(second + ".bak", "someone else's");
  TBadFileCreator creator;
  creator.SetReader(reader);
  EXPECT_EQ(creator.FileName(), BadPath());

  creator.StartCreate();
  creator.AddBadRow();
  creator.FinishCreate();
  EXPECT_TRUE(creator.HasBadRows());
  EXPECT_EQ(creator.FileName(), BadPath());
  EXPECT_EQ(ReadFileText(BadPath()), kBom + "\"1\",\"a\"\r\n");

  // This makes row 2 current, so the second run saves rows 2 and 3 in reading order.
  reader.Next();
  creator.StartCreate();
  creator.AddBadRow();
  reader.Next();
  creator.AddBadRow();
  creator.FinishCreate();
  const std::string third = GetDocumentsSubFolder("MysqlFerrox") + "orders_bad_3.csv";
  // After a run, FileName reports the file that was actually written, not the reader's preferred
  // name.
  EXPECT_EQ(creator.FileName(), third);
  EXPECT_EQ(ReadFileText(third), kBom + "\"2\",\"b\"\r\n\"3\",\"c\"\r\n");

  // A clean run, here or of another item reading the same table, removes no earlier file.
  TBadFileCreator other;
  other.SetReader(reader);
  // Both cases run clean: the creator that already wrote files, and a new creator on the same
  // reader.
  for (TBadFileCreator* clean : {&creator, &other}) {
    clean->StartCreate();
    clean->FinishCreate();
    EXPECT_FALSE(clean->HasBadRows());
  }
  EXPECT_EQ(ReadFileText(BadPath()), kBom + "\"1\",\"a\"\r\n");
  EXPECT_EQ(ReadFileText(third), kBom + "\"2\",\"b\"\r\n\"3\",\"c\"\r\n");
  EXPECT_EQ(ReadFileText(second + ".bak"), "someone else's");
  EXPECT_FALSE(fs::exists(second));
  EXPECT_FALSE(fs::exists(BadPath() + ".bak"));
}

// The file is only created when the first bad row arrives, so neither StartCreate nor FinishCreate
// leaves an empty file or a backup.
TEST_F(BadFileCreatorTest, NoFileIsCreatedWithoutABadRow) {
  TRowsReader reader({"id"}, {{"1"}}, BadPath());
  TBadFileCreator creator;
  creator.SetReader(reader);
  creator.StartCreate();
  EXPECT_FALSE(fs::exists(BadPath()));
  creator.FinishCreate();
  EXPECT_FALSE(fs::exists(BadPath()));
  EXPECT_FALSE(fs::exists(BadPath() + ".bak"));
  EXPECT_FALSE(creator.HasBadRows());
}

// Here the CRLF inside the first value becomes one space, and each quote is doubled. The empty
// value and the text null are written as quoted text, not as markers.
TEST_F(BadFileCreatorTest, ValuesAreQuotedWithQuotesDoubledAndLineBreaksFlattened) {
  TRowsReader reader({"a", "b", "c"}, {{"say \"hi\"\r\nthere", "", "null"}}, BadPath());
  TBadFileCreator creator;
  creator.SetReader(reader);
  creator.StartCreate();
  creator.AddBadRow();
  creator.FinishCreate();
  EXPECT_EQ(ReadFileText(BadPath()), kBom + "\"say \"\"hi\"\" there\",\"\",\"null\"\r\n");
}

// Values passed to AddBadValues go to the same file, in call order, ahead of the current row added
// afterwards.
TEST_F(BadFileCreatorTest, RowsHandedBackLaterAreSavedTheSameWay) {
  TRowsReader reader({"id", "name"}, {{"1", "a"}}, BadPath());
  TBadFileCreator creator;
  creator.SetReader(reader);
  creator.StartCreate();
  creator.AddBadValues({"7", "late \"row\""});
  creator.AddBadRow();
  creator.FinishCreate();
  EXPECT_TRUE(creator.HasBadRows());
  EXPECT_EQ(ReadFileText(BadPath()), kBom + "\"7\",\"late \"\"row\"\"\"\r\n\"1\",\"a\"\r\n");
}

// With the header flag set, the column names come first and use the same quoting as the data.
TEST_F(BadFileCreatorTest, ASourceWithAHeaderLineGetsOne) {
  TRowsReader reader({"id", "name"}, {{"1", "a"}}, BadPath(), true);
  TBadFileCreator creator;
  creator.SetReader(reader);
  creator.StartCreate();
  creator.AddBadRow();
  creator.FinishCreate();
  EXPECT_EQ(ReadFileText(BadPath()), kBom + "\"id\",\"name\"\r\n\"1\",\"a\"\r\n");
}

// plain is a regular file, so plain/sub cannot be created. The creator keeps only the file name
// t_bad.csv, writes it in the documents subfolder, and leaves plain unchanged.
TEST_F(BadFileCreatorTest, AnUnwritablePathFallsBackToTheDocumentsFolder) {
  TempDir dir;
  WriteFileText(dir.File("plain"), "x");
  TRowsReader reader({"id"}, {{"1"}}, dir.File("plain/sub/t_bad.csv"));
  TBadFileCreator creator;
  creator.SetReader(reader);
  creator.StartCreate();
  creator.AddBadRow();
  creator.FinishCreate();
  const std::string fallback = GetDocumentsSubFolder("MysqlFerrox") + "t_bad.csv";
  EXPECT_EQ(creator.FileName(), fallback);
  EXPECT_EQ(ReadFileText(fallback), kBom + "\"1\"\r\n");
  EXPECT_EQ(ReadFileText(dir.File("plain")), "x");
}

// When both the given path and the fallback fail, the error is only logged. No exception escapes,
// and HasBadRows reports false because nothing was saved.
TEST_F(BadFileCreatorTest, AFileThatCannotBeCreatedIsLoggedAndTheRunGoesOn) {
  TempDir dir;
  WriteFileText(dir.File("plain"), "x");
  // The documents folder itself is a plain file: the fallback cannot be made either.
  WriteFileText((home_.Path() / "Documents").string(), "not a folder");
  TRowsReader reader({"id"}, {{"1"}}, dir.File("plain/sub/t_bad.csv"));
  TMemoryLogAppender log;
  // The appender is a local object, so it is removed again before the assertions and before the
  // test returns.
  GetLogger().AddAppender(&log);
  TBadFileCreator creator;
  creator.SetReader(reader);
  creator.StartCreate();
  EXPECT_NO_THROW(creator.AddBadRow());
  EXPECT_NO_THROW(creator.FinishCreate());
  GetLogger().RemoveAppender(&log);
  EXPECT_FALSE(creator.HasBadRows());
  EXPECT_NE(log.GetText().find("Create bad file error: "), std::string::npos);
}

// CanWriteFilePath accepts a new file, an existing file, or a path whose folders are still
// missing. It rejects an existing folder, a path below a plain file, and an empty path.
TEST(CanWriteFilePathTest, TellsWritablePlacesFromBlockedOnes) {
  TempDir dir;
  WriteFileText(dir.File("plain"), "x");
  fs::create_directories(dir.File("folder"));
  EXPECT_TRUE(CanWriteFilePath(dir.File("new.csv")));
  EXPECT_TRUE(CanWriteFilePath(dir.File("plain")));
  EXPECT_TRUE(CanWriteFilePath(dir.File("missing/deeper/new.csv")));
  EXPECT_FALSE(CanWriteFilePath(dir.File("folder")));
  EXPECT_FALSE(CanWriteFilePath(dir.File("plain/new.csv")));
  EXPECT_FALSE(CanWriteFilePath(""));
}

}  // namespace
}  // namespace ferrox
