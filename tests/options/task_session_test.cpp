/*
 * Tests the saved convert session: writing its option objects into one file section, keeping a
 * ".bak" of an overwritten file, keeping a recent-files list per session kind, detecting changes
 * against the saved file, and failing loads. SetUp registers the fake session classes and a
 * 3-column, 4-row "orders" table before each test. Sessions come from the factory by kind name or
 * from a file. Source and Dest reach the session's option objects through dynamic_cast, so they
 * throw std::bad_cast if the factory built other classes.
 */
#include "options/task_session.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "app/db_ferrox_session_object_factory.h"
#include "engine/convert_session.h"
#include "options/convert_rows_select_options.h"
#include "options/fake_session_classes.h"
#include "platform/ini_file.h"
#include "platform/mru_list.h"
#include "platform/settings_store.h"
#include "support/test_env.h"

namespace ferrox {
namespace {

using Texts = std::vector<std::string>;
using testing::TFakeDestOptions;
using testing::TFakeSourceOptions;

class TaskSessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::RegisterFakeSessionClasses();
    testing::ClearFakeTables();
    testing::SetFakeTable("orders", testing::MakeFakeTable(3, 4));
  }

  /// A table session copying "orders" to "orders_copy".
  std::unique_ptr<TConvertSession> TableSession() {
    auto session = factory_.NewSession(TConvertTypeOptions("TableToTable"));
    Source(*session).ItemName = "orders";
    Dest(*session).DestTable = "orders_copy";
    return session;
  }
  // A reference dynamic_cast throws std::bad_cast instead of returning null on a mismatch.
  static TFakeSourceOptions& Source(TConvertSession& session) {
    return dynamic_cast<TFakeSourceOptions&>(*session.SourceSetOptions().SourceOptions());
  }
  static TFakeDestOptions& Dest(TConvertSession& session) {
    return dynamic_cast<TFakeDestOptions&>(*session.DestSetOptions().DestOptions());
  }

  testing::ScopedHome home_;
  testing::TempDir dir_;
  TDBFerroxSessionObjectFactory factory_;
};

// The first save of a new file makes no backup. Each later save moves the file's current content
// to ".bak" first, replacing an older backup, so ".bak" holds the save just before.
TEST_F(TaskSessionTest, SavingOverAFileKeepsThePreviousContentBesideIt) {
  auto session = TableSession();
  const std::string file = dir_.File("orders.uld");
  session->SaveToFile(file);
  EXPECT_FALSE(std::filesystem::exists(file + ".bak"));
  const std::string first = testing::ReadFileText(file);

  session->MiscOptions().ErrorsToAllow = 5;
  session->SaveToFile(file);
  EXPECT_EQ(testing::ReadFileText(file + ".bak"), first);
  EXPECT_EQ(TIniFile(file).ReadInteger("Load", "ErrorsToAllow", 0), 5);

  // An older backup is replaced by the newer previous content.
  const std::string second = testing::ReadFileText(file);
  session->MiscOptions().ErrorsToAllow = 6;
  session->SaveToFile(file);
  EXPECT_EQ(testing::ReadFileText(file + ".bak"), second);
}

TEST_F(TaskSessionTest, SaveWritesTheSixObjectsInOrderIntoTheKindsSection) {
  auto session = TableSession();
  const std::string file = dir_.File("orders.uld");
  // Saving also sets SessionFileName to the saved path.
  session->SaveToFile(file);
  EXPECT_EQ(session->SessionFileName(), file);
  TIniFile ini(file);
  EXPECT_EQ(ini.ReadSections(), Texts{"Load"});
  // All keys go into the single "Load" section, in this order, including empty ones such as
  // TableMaps.
  EXPECT_EQ(ini.ReadSection("Load"),
            (Texts{"ConvertType", "SourceType", "DestType", "SourceStoreType", "Columns",
                   "MapColumns", "SourceTable", "DestTable", "DestFields", "TableMaps",
                   "LoadRowsType", "LoadRows", "SkipRows", "ErrorsToAllow", "LogFile"}));
}

// A missing folder is not created; the save throws Error.
TEST_F(TaskSessionTest, SaveErrorsPropagate) {
  auto session = TableSession();
  EXPECT_THROW(session->SaveToFile(dir_.File("no-such-folder/orders.uld")), Error);
}

// After 12 saves, only the 10 newest stay, newest first. Re-saving or loading a listed file moves
// it to the front without duplicating it, and a query session keeps a separate list.
TEST_F(TaskSessionTest, RecentListKeepsTenNewestFirstWithoutDuplicates) {
  auto session = TableSession();
  Texts files;
  for (int i = 0; i < 12; ++i) {
    files.push_back(dir_.File("s" + std::to_string(i) + ".uld"));
    session->SaveToFile(files.back());
  }
  // Reverse iterators give files 11 down to 2.
  Texts expected(files.rbegin(), files.rbegin() + 10);
  EXPECT_EQ(session->RecentFiles(), expected);

  // The list lives in the settings store under the kind's key.
  TSettingsStore store;
  // A separate TMruList read from a new settings store sees the same list, so the list is
  // persisted, not only held by the session.
  EXPECT_EQ(TMruList(store, "Software\\Quelvane\\MysqlFerrox\\TableSessions").Items(), expected);

  // Saving or loading a listed file moves it to the front; loading it again changes nothing.
  session->SaveToFile(files[5]);
  auto loaded = factory_.NewSessionFromFile(files[3]);
  loaded = factory_.NewSessionFromFile(files[3]);
  const Texts recent = session->RecentFiles();
  ASSERT_EQ(recent.size(), 10u);
  EXPECT_EQ(recent[0], files[3]);
  EXPECT_EQ(recent[1], files[5]);
  EXPECT_EQ(std::count(recent.begin(), recent.end(), files[3]), 1);
  EXPECT_EQ(std::count(recent.begin(), recent.end(), files[5]), 1);

  // Each kind keeps its own list.
  auto query = factory_.NewSession(TConvertTypeOptions("QueryToTable"));
  EXPECT_TRUE(query->RecentFiles().empty());
  query->SaveToFile(dir_.File("q.ulq"));
  EXPECT_EQ(query->RecentFiles(), Texts{dir_.File("q.ulq")});
  EXPECT_EQ(session->RecentFiles()[0], files[3]);
}

TEST_F(TaskSessionTest, IsChangedComparesWithTheFile) {
  auto session = TableSession();
  // With no file to compare against, a new session counts as changed.
  EXPECT_TRUE(session->IsChanged());  // no file yet

  const std::string file = dir_.File("orders.uld");
  session->SaveToFile(file);
  EXPECT_FALSE(session->IsChanged());

  auto loaded = factory_.NewSessionFromFile(file);
  EXPECT_FALSE(loaded->IsChanged());

  // Each lambda changes one value in a different option object; a fresh load is used for each, so
  // only that change is seen.
  const std::vector<std::function<void(TConvertSession&)>> changes = {
      [](TConvertSession& s) { s.TypeOptions().SourceStoreType = "x"; },
      [](TConvertSession& s) { Source(s).MapColumns = true; },
      [](TConvertSession& s) { Source(s).SelectedColumns = {"1"}; },
      [](TConvertSession& s) { Dest(s).DestTable = "other"; },
      [](TConvertSession& s) {
        Dest(s).AddStoredField({"f", "", "", false});
      },
      [](TConvertSession& s) { s.RowsSelectOptions().LoadRows = 9; },
      [](TConvertSession& s) { s.MiscOptions().LogFile = "/tmp/x.log"; },
  };
  for (std::size_t i = 0; i < changes.size(); ++i) {
    SCOPED_TRACE(i);
    auto changed = factory_.NewSessionFromFile(file);
    changes[i](*changed);
    EXPECT_TRUE(changed->IsChanged());
  }
}

TEST_F(TaskSessionTest, AValueOf100000CharactersSurvivesSaveAndLoad) {
  std::string sql = "select ";
  // The loop appends until at least 100000 characters, and resize then cuts to exactly 100000.
  for (int i = 0; sql.size() < 100000; ++i) sql += "column_" + std::to_string(i) + ", ";
  sql.resize(100000);
  ASSERT_EQ(sql.size(), 100000u);

  auto session = factory_.NewSession(TConvertTypeOptions("QueryToTable"));
  Source(*session).ItemName = sql;
  const std::string file = dir_.File("long.ulq");
  session->SaveToFile(file);
  auto loaded = factory_.NewSessionFromFile(file);
  EXPECT_EQ(Source(*loaded).ItemName, sql);
  EXPECT_FALSE(loaded->IsChanged());
}

// The load reads keys in order and stops at the first failure. SourceStoreType, absent from the
// file, is already reset to "". ErrorsToAllow, after Columns, keeps its prior 1.
TEST_F(TaskSessionTest, ALoadStopsAtAValueThatDoesNotParse) {
  const std::string file = dir_.File("bad.uld");
  testing::WriteFileText(file,
                         "[Load]\nConvertType=TableToTable\nSourceType=Table\nDestType=Table\n"
                         "Columns=1|two\nSourceTable=orders\nErrorsToAllow=3\n");
  auto session = factory_.NewSession(TConvertTypeOptions("TableToTable"));
  session->TypeOptions().SourceStoreType = "before";
  session->MiscOptions().ErrorsToAllow = 1;
  try {
    session->LoadFromFile(file);
    ADD_FAILURE() << "no exception";
  } catch (const Error& error) {
    EXPECT_EQ(std::string(error.what()),
              "Session file \"" + file +
                  "\", section \"Load\", key \"Columns\": 'two' is not a valid integer value");
  }
  EXPECT_EQ(session->TypeOptions().SourceStoreType, "");  // loaded before the failure
  EXPECT_EQ(session->MiscOptions().ErrorsToAllow, 1);     // never reached
}

TEST_F(TaskSessionTest, LoadingAMissingFileFailsNamingIt) {
  auto session = TableSession();
  const std::string file = dir_.File("gone.uld");
  try {
    session->LoadFromFile(file);
    ADD_FAILURE() << "no exception";
  } catch (const Error& error) {
    EXPECT_NE(std::string(error.what()).find(file), std::string::npos) << error.what();
  }
  // A failed load leaves the recent-files list empty.
  EXPECT_TRUE(session->RecentFiles().empty());
}

TEST_F(TaskSessionTest, DescribeSessionIsTheFileNameOnceSaved) {
  auto session = TableSession();
  // Before a save the description is built from the source and dest item names; afterwards it is
  // the file path.
  EXPECT_EQ(session->DescribeSession(), "From : orders\r\nTo : orders_copy");
  session->SaveToFile(dir_.File("orders.uld"));
  EXPECT_EQ(session->DescribeSession(), dir_.File("orders.uld"));
}

}  // namespace
}  // namespace ferrox
