/*
 * Tests TSchemaObjectOptions: switches for copying views, routines, triggers and events, plus a
 * definer choice. The options are checked through save, load, compare and the object-list parser.
 * The fixture writes each session to a new file whose [Load] section already holds LoadType. That
 * lets the tests see which keys a save adds or leaves out, and that a bad value is reported with
 * its place.
 */
#include "options/schema_object_options.h"

#include <gtest/gtest.h>

#include "platform/ini_file.h"
#include "support/test_env.h"

namespace ferrox {
namespace {

class SchemaObjectOptionsTest : public ::testing::Test {
 protected:
  std::string SessionWith(const std::string& lines) {
    // A counter gives every call its own file, so cases within one test never share a file.
    const std::string file = dir_.File("s" + std::to_string(++count_) + ".ula");
    testing::WriteFileText(file, "[Load]\nLoadType=Replace\n" + lines);
    return file;
  }

  testing::TempDir dir_;
  int count_ = 0;
};

TEST_F(SchemaObjectOptionsTest, AnOlderFileCopiesNoObjectAndIsWrittenBackUnchanged) {
  const std::string file = SessionWith("");
  TSchemaObjectOptions options;
  options.Views = true;
  // Loading a file without the keys turns Views off, even though it was set before.
  options.LoadFromFile(file, "Load");
  EXPECT_FALSE(options.Any());
  EXPECT_EQ(options.Definer, TDefinerChoice::Auto);
  // With every switch off and the definer on Auto, saving adds no keys, so the section still holds
  // only LoadType.
  options.SaveToFile(file, "Load");
  EXPECT_EQ(TIniFile(file).ReadSection("Load"), (std::vector<std::string>{"LoadType"}));
}

TEST_F(SchemaObjectOptionsTest, SwitchesAndDefinerRoundTrip) {
  const struct {
    bool views, routines, triggers, events;
    TDefinerChoice definer;
  } cases[] = {
      {true, true, true, true, TDefinerChoice::Keep},
      {true, false, false, true, TDefinerChoice::Current},
      {false, true, true, false, TDefinerChoice::Auto},
  };
  for (const auto& c : cases) {
    TSchemaObjectOptions saved;
    saved.Views = c.views;
    saved.Routines = c.routines;
    saved.Triggers = c.triggers;
    saved.Events = c.events;
    saved.Definer = c.definer;
    // The file already holds CopyViews=1 and Definer=keep, so each case passes only if saving
    // replaces or removes them, including when a switch is off or Definer is Auto.
    const std::string file = SessionWith("CopyViews=1\nDefiner=keep\n");
    saved.SaveToFile(file, "Load");
    TSchemaObjectOptions loaded;
    loaded.LoadFromFile(file, "Load");
    EXPECT_TRUE(loaded.IsSame(saved)) << loaded.Describe() << " / " << saved.Describe();
  }
}

TEST_F(SchemaObjectOptionsTest, AnUnknownDefinerIsRefusedNamingWhere) {
  TSchemaObjectOptions options;
  const std::string file = SessionWith("Definer=root\n");
  const std::string error = testing::ErrorOf([&] { options.LoadFromFile(file, "Load"); });
  // The message must name the bad key and value, the section and the file path.
  EXPECT_NE(error.find("Definer=root in [Load] of " + file), std::string::npos) << error;
}

TEST_F(SchemaObjectOptionsTest, ObjectListsNameTheKindsAndRefuseOthers) {
  TSchemaObjectOptions options;
  EXPECT_EQ(options.SetObjectList("Views, triggers"), "");
  EXPECT_TRUE(options.Views && options.Triggers && !options.Routines && !options.Events);
  // Unknown names come back comma-joined in the order given, and the whole list is refused.
  EXPECT_EQ(options.SetObjectList("routines,tables,views,index"), "tables,index");
  // A refused list changes nothing.
  EXPECT_TRUE(options.Views && options.Triggers && !options.Routines);
  // "none" turns every switch off.
  EXPECT_EQ(options.SetObjectList("none"), "");
  EXPECT_FALSE(options.Any());
  EXPECT_EQ(options.SetObjectList("views,routines,triggers,events"), "");
  EXPECT_TRUE(options.Views && options.Routines && options.Triggers && options.Events);
}

}  // namespace
}  // namespace ferrox
