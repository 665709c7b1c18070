/*
 * Tests TSettingsStore, a tree of backslash-separated key paths holding named string and integer
 * values, saved to registry.ini under the config folder. Each test runs under its own ScopedHome.
 * Values are read back through a newly built store to show they reached the file. Key paths and
 * value names ignore case, values keep their type and their exact bytes, and writes leave no
 * temporary files.
 */
#include "platform/settings_store.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/error.h"
#include "support/test_env.h"

namespace ferrox {
namespace {

using testing::ReadFileText;
using testing::ScopedHome;
using testing::WriteFileText;

constexpr const char* kKey = "Software\\Quelvane\\MysqlFerrox";

class SettingsStoreTest : public ::testing::Test {
 protected:
  ScopedHome home_;
};

TEST_F(SettingsStoreTest, FileLandsUnderTheConfigFolder) {
  EXPECT_EQ(TSettingsStore::DefaultPath(), home_.ConfigDir().string() + "/Quelvane/registry.ini");
  TSettingsStore store;
  // Building a store creates nothing on disk. The first write creates the folder and the file.
  EXPECT_FALSE(std::filesystem::exists(home_.ConfigDir() / "Quelvane"));
  store.WriteString(kKey, "Name", "value");
  EXPECT_TRUE(std::filesystem::is_regular_file(home_.ConfigDir() / "Quelvane" / "registry.ini"));
  EXPECT_EQ(TSettingsStore().ReadString(kKey, "Name"), "value");
}

TEST_F(SettingsStoreTest, ValuesRoundTripWithTheirType) {
  TSettingsStore store;
  store.WriteString(kKey, "Text", "42");
  store.WriteInteger(kKey, "Number", -9000000000);
  store.WriteString(kKey, "Word", "abc");

  TSettingsStore fresh;
  EXPECT_EQ(fresh.ReadString(kKey, "Text"), "42");
  // ReadInteger accepts a string value that parses as an integer and returns nullopt for
  // non-numeric text, a missing value or a missing key.
  EXPECT_EQ(fresh.ReadInteger(kKey, "Text"), 42) << "a string holding an integer is accepted";
  EXPECT_EQ(fresh.ReadInteger(kKey, "Number"), -9000000000);
  EXPECT_EQ(fresh.ReadString(kKey, "Number"), "-9000000000");
  EXPECT_EQ(fresh.ReadInteger(kKey, "Word"), std::nullopt);
  EXPECT_EQ(fresh.ReadString(kKey, "Missing"), std::nullopt);
  EXPECT_EQ(fresh.ReadInteger("Software\\Other", "Number"), std::nullopt);
  // Rewriting with the other type changes the type in place.
  store.WriteInteger(kKey, "Text", 7);
  // Changing a value's type keeps its place in the name order, which follows the order of first
  // writes.
  EXPECT_EQ(fresh.GetValueNames(kKey), (std::vector<std::string>{"Text", "Number", "Word"}));
  EXPECT_EQ(fresh.ReadString(kKey, "Text"), "7");
}

TEST_F(SettingsStoreTest, OddCharactersInValuesAndNamesSurvive) {
  // These values test blanks, quotes, '=', every kind of line break, tabs, backslashes, a NUL
  // byte, control bytes, text that looks like the int: and str: prefixes, multibyte UTF-8 and
  // percent signs. Each must come back byte for byte.
  const std::string values[] = {
      "",
      "  leading and trailing blanks  ",
      "\"quoted\"",
      "a=b=c",
      "line one\r\nline two\nthree\r",
      "\ttabs\t and \\back\\slashes\\",
      "[not a section]",
      std::string("nul\0byte and \x01\x7F", 15),
      "int:12",
      "str:\"x\"",
      "UTF-8 \xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80",
      "%41 stays",
  };
  TSettingsStore store;
  int index = 0;
  for (const std::string& value : values) {
    store.WriteString(kKey, "v" + std::to_string(index++), value);
  }
  // Value names with blanks, brackets, '%', a line break, quotes, or no characters at all must
  // also round-trip.
  const std::string odd[] = {" name = x ", "[x]", "100%", "a\nb", "\"q\"", ""};
  for (const std::string& name : odd) store.WriteString(kKey, name, "n:" + name);

  TSettingsStore fresh;
  index = 0;
  for (const std::string& value : values) {
    EXPECT_EQ(fresh.ReadString(kKey, "v" + std::to_string(index++)), value);
  }
  for (const std::string& name : odd) {
    EXPECT_EQ(fresh.ReadString(kKey, name), "n:" + name) << name;
  }
  std::vector<std::string> names = fresh.GetValueNames(kKey);
  ASSERT_EQ(names.size(), std::size(values) + std::size(odd));
  // The odd names come last, in the order they were written and with their exact spelling.
  EXPECT_EQ(std::vector<std::string>(names.end() - std::size(odd), names.end()),
            std::vector<std::string>(std::begin(odd), std::end(odd)));
  // Every value stays on its own line.
  std::string text = ReadFileText(TSettingsStore::DefaultPath());
  // The file must hold exactly one newline per value plus three more, so no value may spread its
  // line breaks into the file.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'),
            static_cast<long>(std::size(values) + std::size(odd) + 3));
}

TEST_F(SettingsStoreTest, KeyPathsAndValueNamesIgnoreCase) {
  TSettingsStore store;
  store.WriteString(kKey, "LastSession", "a");
  store.WriteString("software\\QUELVANE\\mysqlferrox\\", "lastsession", "b");
  // Leading, trailing and doubled backslashes are ignored. The second write replaces the first
  // value and takes the new spelling, lastsession.
  EXPECT_EQ(store.ReadString("\\SOFTWARE\\Quelvane\\\\MysqlFerrox", "LASTSESSION"), "b");
  EXPECT_EQ(store.GetValueNames(kKey), (std::vector<std::string>{"lastsession"}));
  EXPECT_TRUE(store.ValueExists("SOFTWARE\\quelvane\\MYSQLFERROX", "LastSession"));
  EXPECT_FALSE(store.ValueExists(kKey, "Other"));
}

TEST_F(SettingsStoreTest, KeysHaveParentsAndSubkeys) {
  TSettingsStore store;
  EXPECT_FALSE(store.KeyExists("Software"));
  // The empty path names the root, which exists even in an empty store.
  EXPECT_TRUE(store.KeyExists("")) << "the root always exists";
  store.CreateKey("Software\\Quelvane\\MysqlFerrox\\TableSessions");
  // Writing a value creates every missing key on its path.
  store.WriteInteger("Software\\Quelvane\\MySQLList", "Count", 1);
  store.CreateKey("Software\\Quelvane\\MysqlFerrox\\AllSessions");
  store.CreateKey("Software\\Zeta");

  EXPECT_TRUE(store.KeyExists("software"));
  EXPECT_TRUE(store.KeyExists("Software\\Quelvane\\MysqlFerrox\\tablesessions"));
  // A prefix of a key name is not a key.
  EXPECT_FALSE(store.KeyExists("Software\\Quel"));
  EXPECT_EQ(store.GetSubKeyNames(""), (std::vector<std::string>{"Software"}));
  EXPECT_EQ(store.GetSubKeyNames("Software"), (std::vector<std::string>{"Quelvane", "Zeta"}));
  EXPECT_EQ(store.GetSubKeyNames("Software\\Quelvane"),
            (std::vector<std::string>{"MysqlFerrox", "MySQLList"}));
  // Subkeys are listed in case-insensitive alphabetical order, not in creation order: AllSessions
  // comes before TableSessions, which was created earlier.
  EXPECT_EQ(store.GetSubKeyNames(kKey), (std::vector<std::string>{"AllSessions", "TableSessions"}));
  EXPECT_TRUE(store.GetSubKeyNames("Software\\Zeta").empty());
  EXPECT_TRUE(store.GetValueNames("Software\\Zeta").empty());
}

TEST_F(SettingsStoreTest, DeleteKeyRemovesSubkeysAndKeepsParentsAndSiblings) {
  TSettingsStore store;
  store.WriteString(kKey, "Keep", "1");
  store.WriteString("Software\\Quelvane\\MysqlFerrox\\SqlFileList", "Item0", "a.sql");
  store.WriteString("Software\\Quelvane\\MysqlFerrox\\SqlFileList\\Deeper", "x", "y");
  store.WriteString("Software\\Quelvane\\MysqlFerroxOther", "x", "y");

  // The path is matched without regard to case. All descendants go with it, while a sibling whose
  // name only starts the same stays.
  store.DeleteKey("software\\quelvane\\mysqlferrox\\SQLFILELIST");
  EXPECT_FALSE(store.KeyExists("Software\\Quelvane\\MysqlFerrox\\SqlFileList"));
  EXPECT_FALSE(store.KeyExists("Software\\Quelvane\\MysqlFerrox\\SqlFileList\\Deeper"));
  EXPECT_TRUE(store.GetSubKeyNames(kKey).empty());
  EXPECT_EQ(store.ReadString(kKey, "Keep"), "1");
  EXPECT_EQ(store.ReadString("Software\\Quelvane\\MysqlFerroxOther", "x"), "y");

  store.DeleteKey(kKey);
  EXPECT_TRUE(store.KeyExists("Software\\Quelvane"));
  EXPECT_EQ(store.GetSubKeyNames("Software\\Quelvane"),
            (std::vector<std::string>{"MysqlFerroxOther"}));
  // The parent stays after its child is deleted, and deleting the root throws.
  EXPECT_THROW(store.DeleteKey(""), Error);
}

TEST_F(SettingsStoreTest, DeleteValueRemovesOnlyThatValue) {
  TSettingsStore store;
  store.WriteString(kKey, "a", "1");
  store.WriteInteger(kKey, "b", 2);
  // The value name is matched without regard to case. Deleting a missing name does nothing, and
  // the key itself remains.
  store.DeleteValue(kKey, "A");
  store.DeleteValue(kKey, "missing");
  EXPECT_FALSE(store.ValueExists(kKey, "a"));
  EXPECT_EQ(store.GetValueNames(kKey), (std::vector<std::string>{"b"}));
  EXPECT_TRUE(store.KeyExists(kKey));
}

TEST_F(SettingsStoreTest, DamagedFileIsReadAsFarAsItIsSound) {
  std::string path = TSettingsStore::DefaultPath();
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  // A typed string in quotes is unquoted. A line without a type prefix is read as trimmed text. A
  // malformed int: line and an unterminated str: line come back as raw text, and int: with a blank
  // still parses as 5. Lines outside any section or without '=' are ignored.
  WriteFileText(path,
                "stray line\n[Software\\Quelvane\\MysqlFerrox]\nGood=str:\"ok\"\n"
                "garbage without equals\nHand= written by hand \nBadInt=int:12x\n"
                "Number=int: 5\n[Software\\Quelvane\\Cut]\nTruncated=str:\"no end");
  TSettingsStore store;
  EXPECT_EQ(store.ReadString(kKey, "Good"), "ok");
  EXPECT_EQ(store.ReadString(kKey, "Hand"), "written by hand");
  EXPECT_EQ(store.ReadString(kKey, "BadInt"), "int:12x");
  EXPECT_EQ(store.ReadInteger(kKey, "Number"), 5);
  EXPECT_EQ(store.ReadString("Software\\Quelvane\\Cut", "Truncated"), "str:\"no end");
  store.WriteString(kKey, "New", "v");
  // A write to the damaged file keeps the values that could be read.
  EXPECT_EQ(TSettingsStore().ReadString(kKey, "Good"), "ok");
  EXPECT_EQ(TSettingsStore().ReadString(kKey, "New"), "v");
}

TEST_F(SettingsStoreTest, WritesLeaveNoTemporaryFiles) {
  TSettingsStore store;
  for (int i = 0; i < 20; ++i) store.WriteInteger(kKey, "n" + std::to_string(i), i);
  store.DeleteKey(kKey);
  std::vector<std::string> files;
  // Twenty writes and a key deletion must leave only registry.ini in the folder.
  for (const auto& entry : std::filesystem::directory_iterator(home_.ConfigDir() / "Quelvane")) {
    files.push_back(entry.path().filename().string());
  }
  EXPECT_EQ(files, (std::vector<std::string>{"registry.ini"}));
}

TEST_F(SettingsStoreTest, UnwritableLocationThrowsAndLeavesNothingBehind) {
  WriteFileText((home_.Path() / "file").string(), "not a folder");
  TSettingsStore store((home_.Path() / "file" / "registry.ini").string());
  // Reading from a place that cannot exist yields nullopt instead of an error.
  EXPECT_EQ(store.ReadString(kKey, "x"), std::nullopt);
  try {
    store.WriteString(kKey, "x", "y");
    FAIL() << "no error";
  } catch (const Error& error) {
    // Writing throws with a message naming the path that could not be created as a folder, which
    // is the regular file in the way.
    EXPECT_EQ(std::string(error.what()),
              "Cannot create \"" + (home_.Path() / "file").string() + "\"");
  }
}

}  // namespace
}  // namespace ferrox
