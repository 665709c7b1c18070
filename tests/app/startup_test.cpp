/*
 * Tests how the start dialog setting is read and written in the settings store, and how process
 * start-up uses it. The value is stored under NotShowLaunch, so a stored true hides the dialog.
 * InitializeProcess copies the read value into the global store and attaches the debug log, and a
 * second call must not attach the log again.
 */
#include "app/startup.h"

#include <gtest/gtest.h>

#include "base/global_store.h"
#include "log/log.h"
#include "log/log_appender.h"
#include "platform/settings_store.h"
#include "support/test_env.h"

namespace ferrox {
namespace {

constexpr const char* kKey = "Software\\Quelvane\\MysqlFerrox";

class StartupTest : public ::testing::Test {
 protected:
  testing::ScopedHome home_;
  TSettingsStore store_;
};

// Reading a missing setting writes an empty string in its place. An empty value means the dialog
// is shown, so a second read gives the same answer.
TEST_F(StartupTest, AMissingStartDialogSettingIsCreatedEmptyAndShowsTheDialog) {
  ASSERT_FALSE(store_.ValueExists(kKey, "NotShowLaunch"));
  EXPECT_TRUE(ReadShowStartDialog(store_));
  EXPECT_EQ(store_.ReadString(kKey, "NotShowLaunch"), std::optional<std::string>(""));
  EXPECT_TRUE(ReadShowStartDialog(store_));
}

// Hiding stores -1 and showing stores 0. A fresh TSettingsStore reads false, which shows the value
// reached the stored settings and not only this object.
TEST_F(StartupTest, StartDialogSettingRoundTrip) {
  WriteShowStartDialog(store_, false);
  EXPECT_EQ(store_.ReadString(kKey, "NotShowLaunch"), std::optional<std::string>("-1"));
  TSettingsStore nextStart;
  EXPECT_FALSE(ReadShowStartDialog(nextStart));

  WriteShowStartDialog(store_, true);
  EXPECT_EQ(store_.ReadString(kKey, "NotShowLaunch"), std::optional<std::string>("0"));
  EXPECT_TRUE(ReadShowStartDialog(store_));
}

// Text read as true hides the dialog, including -1 padded with spaces. Text that cannot be read,
// such as maybe, or an empty string counts as showing it. An integer 1 written with WriteInteger
// reads the same as the text form.
TEST_F(StartupTest, StartDialogSettingAcceptsBooleanTexts) {
  const std::pair<const char*, bool> cases[] = {{"-1", false},   {"1", false},    {"True", false},
                                                {"true", false}, {" -1 ", false}, {"0", true},
                                                {"False", true}, {"", true},      {"maybe", true}};
  for (const auto& [text, show] : cases) {
    store_.WriteString(kKey, "NotShowLaunch", text);
    EXPECT_EQ(ReadShowStartDialog(store_), show) << '"' << text << '"';
  }
  store_.WriteInteger(kKey, "NotShowLaunch", 1);
  EXPECT_FALSE(ReadShowStartDialog(store_));
}

TEST_F(StartupTest, ProcessStartAttachesTheDebugLogAndReadsTheStartDialogSetting) {
  WriteShowStartDialog(store_, false);
  InitializeProcess();
  EXPECT_FALSE(GlobalStore().ShowStartDialog);
  EXPECT_EQ(DebugLog().MaxSize(), 524288u);
  GetLogger("Global").Debug("a debug line for the debug log");
  EXPECT_NE(DebugLog().GetText().find("[debug]\ta debug line for the debug log"),
            std::string::npos);

  WriteShowStartDialog(store_, true);
  InitializeProcess();  // a second start-up does not attach the debug log twice
  EXPECT_TRUE(GlobalStore().ShowStartDialog);
  DebugLog().Clear();
  GetLogger("Global").Debug("once");
  // Exactly one line after Clear shows the debug appender is attached once; attaching it twice
  // would log each message twice.
  EXPECT_EQ(DebugLog().Lines().size(), 1u);
}

}  // namespace
}  // namespace ferrox
