/*
 * Tests TMruList, a most-recently-used list of strings stored under one key of a TSettingsStore.
 * Add puts an item at the front and moves an existing one there. The list keeps at most a fixed
 * number of items, 10 by default, and its entries persist in the store, so a new store and list
 * read them back.
 */
#include "platform/mru_list.h"

#include <gtest/gtest.h>

#include "platform/settings_store.h"
#include "support/test_env.h"

namespace ferrox {
namespace {

using Items = std::vector<std::string>;

constexpr const char* kKey = "Software\\Quelvane\\MysqlFerrox\\TableSessions";

class MruListTest : public ::testing::Test {
 protected:
  // Declared before store_, so it is constructed first and destroyed last.
  testing::ScopedHome home_;
  TSettingsStore store_;
};

TEST_F(MruListTest, NewestComesFirst) {
  TMruList list(store_, kKey);
  EXPECT_TRUE(list.Items().empty());
  list.Add("/data/a.ses");
  list.Add("/data/b.ses");
  list.Add("/data/c.ses");
  EXPECT_EQ(list.Items(), (Items{"/data/c.ses", "/data/b.ses", "/data/a.ses"}));
}

TEST_F(MruListTest, AddingAnExistingEntryMovesItToTheFront) {
  TMruList list(store_, kKey);
  for (const char* item : {"a", "b", "c", "b", "a"}) list.Add(item);
  EXPECT_EQ(list.Items(), (Items{"a", "b", "c"}));
  list.Add("A");  // file names are case-sensitive
  EXPECT_EQ(list.Items(), (Items{"A", "a", "b", "c"}));
  // An empty item is not added.
  list.Add("");
  EXPECT_EQ(list.Items().size(), 4u);
}

TEST_F(MruListTest, KeepsAtMostMaxItems) {
  TMruList list(store_, kKey);
  for (int i = 0; i < 15; ++i) list.Add("file" + std::to_string(i));
  Items expected;
  for (int i = 14; i >= 5; --i) expected.push_back("file" + std::to_string(i));
  // Fifteen adds keep only the newest ten, file14 down to file5, and the store holds exactly one
  // value per kept item.
  EXPECT_EQ(list.Items(), expected);
  EXPECT_EQ(store_.GetValueNames(kKey).size(), 10u);

  // The third argument lowers the limit to 2, so the oldest item x is pushed out.
  TMruList small(store_, "Software\\Quelvane\\MysqlFerrox\\SqlFileList", 2);
  for (const char* item : {"x", "y", "z"}) small.Add(item);
  EXPECT_EQ(small.Items(), (Items{"z", "y"}));
}

TEST_F(MruListTest, RemoveAndClear) {
  TMruList list(store_, kKey);
  for (const char* item : {"a", "b", "c"}) list.Add(item);
  list.Remove("b");
  list.Remove("missing");
  EXPECT_EQ(list.Items(), (Items{"c", "a"}));
  list.Clear();
  EXPECT_TRUE(list.Items().empty());
  EXPECT_TRUE(store_.GetValueNames(kKey).empty());
}

TEST_F(MruListTest, SurvivesANewStore) {
  {
    TMruList list(store_, kKey);
    // Blanks and quotes in a path must survive storage and reloading.
    list.Add("/tmp/with blank \"and quotes\".ses");
    list.Add("/tmp/second.ses");
  }
  TSettingsStore otherStore;
  TMruList again(otherStore, kKey);
  EXPECT_EQ(again.Items(), (Items{"/tmp/second.ses", "/tmp/with blank \"and quotes\".ses"}));
  // Each key holds its own list, so a different key starts out empty.
  TMruList otherKind(otherStore, "Software\\Quelvane\\MysqlFerrox\\QuerySessions");
  EXPECT_TRUE(otherKind.Items().empty());
}

}  // namespace
}  // namespace ferrox
