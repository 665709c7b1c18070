/*
 * Tests the table-source options through a fake subclass: saving and loading the column selection
 * and map flag, comparing two option sets, refreshing column names and a preview, and preparing
 * the conversion. Selections are held as zero-based index texts but written one-based, joined by
 * "|", in the order they were chosen. Each test starts with the fake table registry cleared.
 * Tables that a test reads are registered by name with MakeFakeTable before the options use them.
 */
#include "options/source_options.h"

#include <gtest/gtest.h>

#include "db/table_struct.h"
#include "options/fake_session_classes.h"
#include "platform/ini_file.h"
#include "support/test_env.h"

namespace ferrox {
namespace {

using Texts = std::vector<std::string>;
using testing::TFakeTableSourceOptions;

class SourceOptionsTest : public ::testing::Test {
 protected:
  // Clearing in SetUp keeps a table registered by one test from being seen by the next.
  void SetUp() override { testing::ClearFakeTables(); }

  std::string SessionWith(const std::string& lines) {
    // Each call writes a new numbered file (s1.uld, s2.uld, ...), so the cases of one loop never
    // read each other's file.
    const std::string file = dir_.File("s" + std::to_string(++count_) + ".uld");
    testing::WriteFileText(file, "[Load]\n" + lines);
    return file;
  }

  testing::TempDir dir_;
  int count_ = 0;
};

TEST_F(SourceOptionsTest, ConstructionCreatesReaderAndStructure) {
  TFakeTableSourceOptions options;
  EXPECT_EQ(options.SetType, "SetType1To1");
  EXPECT_NE(options.DataReader, nullptr);
  EXPECT_NE(options.TableStruct, nullptr);
  EXPECT_FALSE(options.MapColumns);
  EXPECT_TRUE(options.SelectedColumns.empty());
}

// The selection {"2", "0"} is written as "3|1": each index plus one, kept in selection order
// rather than sorted.
TEST_F(SourceOptionsTest, ColumnsAreSavedOneBasedInMapOrder) {
  TFakeTableSourceOptions saved;
  saved.SelectedColumns = {"2", "0"};
  saved.MapColumns = true;
  saved.ItemName = "orders";
  const std::string file = dir_.File("cols.uld");
  saved.SaveToFile(file, "Load");
  TIniFile ini(file);
  EXPECT_EQ(ini.ReadSection("Load"), (Texts{"Columns", "MapColumns", "SourceTable"}));
  EXPECT_EQ(ini.ReadString("Load", "Columns", ""), "3|1");
  EXPECT_EQ(ini.ReadString("Load", "MapColumns", ""), "1");

  TFakeTableSourceOptions loaded;
  loaded.LoadFromFile(file, "Load");
  EXPECT_EQ(loaded.SelectedColumns, (Texts{"2", "0"}));
  EXPECT_TRUE(loaded.MapColumns);
  EXPECT_TRUE(loaded.IsSame(saved));

  // Written back unchanged.
  const std::string again = dir_.File("again.uld");
  loaded.SaveToFile(again, "Load");
  EXPECT_EQ(TIniFile(again).ReadString("Load", "Columns", ""), "3|1");

  // Saving default options over the same file leaves Columns present but empty, not the stale
  // "3|1"; the "(missing)" default would show an absent key.
  TFakeTableSourceOptions none;
  none.SaveToFile(again, "Load");
  EXPECT_EQ(TIniFile(again).ReadString("Load", "Columns", "(missing)"), "");
}

// Values are trimmed before splitting, so "  1|2|3  " gives 0, 1, 2. "10" gives "9". An empty or
// absent key keeps the prior {"4"}.
TEST_F(SourceOptionsTest, ColumnsValuesAreRead) {
  const struct {
    const char* lines;
    Texts selection;
  } cases[] = {
      {"Columns=3|1\n", {"2", "0"}},
      {"Columns=  1|2|3  \n", {"0", "1", "2"}},
      {"Columns=10\n", {"9"}},
      // An empty or missing value leaves the selection as it was.
      {"Columns=\n", {"4"}},
      {"MapColumns=1\n", {"4"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lines);
    TFakeTableSourceOptions loaded;
    loaded.SelectedColumns = {"4"};
    loaded.LoadFromFile(SessionWith(c.lines), "Load");
    EXPECT_EQ(loaded.SelectedColumns, c.selection);
  }
}

// A letter, an empty part between "||" or a decimal each fail. The selection still holds its prior
// {"0"} afterwards, so the whole value is parsed before anything is assigned.
TEST_F(SourceOptionsTest, ColumnsThatAreNotNumbersFailNamingFileAndKey) {
  for (const char* value : {"3|a", "x", "1||2", "1.5"}) {
    SCOPED_TRACE(value);
    const std::string file = SessionWith(std::string("Columns=") + value + "\n");
    TFakeTableSourceOptions loaded;
    loaded.SelectedColumns = {"0"};
    try {
      loaded.LoadFromFile(file, "Load");
      ADD_FAILURE() << "no exception";
    } catch (const Error& error) {
      const std::string message = error.what();
      EXPECT_NE(message.find("\"" + file + "\""), std::string::npos) << message;
      EXPECT_NE(message.find("\"Columns\""), std::string::npos) << message;
      EXPECT_NE(message.find("is not a valid integer value"), std::string::npos) << message;
    }
    EXPECT_EQ(loaded.SelectedColumns, Texts{"0"});
  }
}

TEST_F(SourceOptionsTest, MapColumnsReadsAsInteger) {
  // Any non-zero integer, -1 included, reads as true. Each case starts from the opposite value, so
  // a missing key or "yes" resets the flag to false instead of leaving it, unlike a missing
  // Columns.
  const std::pair<const char*, bool> cases[] = {{"MapColumns=1\n", true},
                                                {"MapColumns=-1\n", true},
                                                {"MapColumns=0\n", false},
                                                {"MapColumns=yes\n", false},
                                                {"", false}};
  for (const auto& [lines, expected] : cases) {
    TFakeTableSourceOptions loaded;
    loaded.MapColumns = !expected;
    loaded.LoadFromFile(SessionWith(lines), "Load");
    EXPECT_EQ(loaded.MapColumns, expected) << lines;
  }
}

// IsSame needs equal MapColumns and the same selection order: {"1","0"} differs from {"0","1"}.
// Comparing with destination options throws Error rather than returning false.
TEST_F(SourceOptionsTest, SameSelectionWithOtherMapColumnsIsNotSame) {
  TFakeTableSourceOptions a, b;
  a.SelectedColumns = b.SelectedColumns = {"1", "0"};
  EXPECT_TRUE(a.IsSame(b));
  b.MapColumns = true;
  EXPECT_FALSE(a.IsSame(b));
  b.MapColumns = false;
  b.SelectedColumns = {"0", "1"};
  EXPECT_FALSE(a.IsSame(b));
  EXPECT_THROW(a.IsSame(testing::TFakeDestOptions()), Error);
}

TEST_F(SourceOptionsTest, RefreshColumnsReadsNamesAndAtMostTenPreviewRows) {
  const struct {
    int rows;
    // The reader's own row count is used when this is -2. The other values are forced on the
    // reader before RefreshColumns.
    long long reportedCount;  // -2: the real count
    std::size_t previewRows;
  } cases[] = {{25, -2, 10}, {10, -2, 10}, {3, -2, 3}, {0, -2, 0}, {25, -1, 10}, {25, 2, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.rows) + " rows, count " + std::to_string(c.reportedCount));
    testing::SetFakeTable("orders", testing::MakeFakeTable(3, c.rows));
    TFakeTableSourceOptions options;
    options.ItemName = "orders";
    if (c.reportedCount != -2) options.FakeReader().SetReportedRowCount(c.reportedCount);
    // These stale values must be replaced entirely, not appended to.
    options.ColumnNames = {"stale"};
    options.PreviewRows = {{"stale"}};
    options.RefreshColumns();
    EXPECT_EQ(options.ColumnNames, (Texts{"col0", "col1", "col2"}));
    ASSERT_EQ(options.PreviewRows.size(), c.previewRows);
    for (std::size_t r = 0; r < options.PreviewRows.size(); ++r) {
      EXPECT_EQ(options.PreviewRows[r],
                (Texts{"r" + std::to_string(r) + "c0", "r" + std::to_string(r) + "c1",
                       "r" + std::to_string(r) + "c2"}));
    }
    // The reader is opened with first set to 10 in every case, even for tables with fewer rows,
    // and is closed again afterwards.
    EXPECT_EQ(options.FakeReader().LastOpenFirst(), 10);
    EXPECT_FALSE(options.FakeReader().IsOpen());
  }
}

// A selection whose indexes all exist is kept in its order. The table structure's fields follow
// that order, and GetDataReader returns a separate reader exposing only those columns, so column 0
// is col3 with value r0c3.
TEST_F(SourceOptionsTest, PrepareConvertKeepsAValidSelectionInMapOrder) {
  testing::SetFakeTable("orders", testing::MakeFakeTable(4, 2));
  TFakeTableSourceOptions options;
  options.ItemName = "orders";
  options.SelectedColumns = {"3", "1"};
  options.PrepareConvert();
  EXPECT_EQ(options.SelectedColumns, (Texts{"3", "1"}));
  EXPECT_EQ(options.TableStruct->FieldNames, (Texts{"col3", "col1"}));
  EXPECT_GE(options.PrepareReaderCount, 2);  // preview, then the copy

  TDataReader* reader = options.GetDataReader();
  ASSERT_NE(reader, options.DataReader.get());
  ASSERT_EQ(reader->ColumnCount(), 2);
  EXPECT_EQ(reader->ColumnName(0), "col3");
  reader->Open();
  EXPECT_EQ(reader->Value(0), "r0c3");
  EXPECT_EQ(reader->Value(1), "r0c1");
}

// The loaded {"1", "12"} names index 12 in a 10-column table. PrepareConvert then replaces the
// whole selection with all ten columns, not just the bad one, and GetDataReader returns the plain
// DataReader.
TEST_F(SourceOptionsTest, AStaleSelectionIsDroppedAndEveryColumnSelected) {
  testing::SetFakeTable("orders", testing::MakeFakeTable(10, 1));
  const std::string file = SessionWith("Columns=2|13\nSourceTable=orders\n");
  TFakeTableSourceOptions options;
  options.LoadFromFile(file, "Load");
  ASSERT_EQ(options.SelectedColumns, (Texts{"1", "12"}));
  options.PrepareConvert();
  EXPECT_EQ(options.SelectedColumns, (Texts{"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"}));
  EXPECT_EQ(options.TableStruct->FieldNames.size(), 10u);
  EXPECT_EQ(options.TableStruct->FieldNames.front(), "col0");
  EXPECT_EQ(options.GetDataReader(), options.DataReader.get());
}

TEST_F(SourceOptionsTest, DescribeAddsTheSourceDescription) {
  TFakeTableSourceOptions options;
  options.ItemName = "orders";
  // The class line and "Source:" plus the item name are joined by CRLF.
  EXPECT_EQ(options.Describe(), "DataConvertModel class TFakeTableSourceOptions\r\nSource:orders");
}

}  // namespace
}  // namespace ferrox
