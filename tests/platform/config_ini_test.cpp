/*
 * Tests how TConfigIni::Load turns the sections of an INI file into typed settings, each with a
 * default and range limits. The fixture writes the given text to config.ini inside a ScopedHome
 * folder and loads that path, so every case reads a fresh file. The table tests walk many inputs
 * through one load each, and each failure prints the text that caused it.
 */
#include "platform/config_ini.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/test_env.h"

namespace ferrox {
namespace {

using testing::ScopedHome;
using testing::WriteFileText;

class ConfigIniTest : public ::testing::Test {
 protected:
  // Each call overwrites the same config.ini, so cases run in a loop never see one another's
  // content.
  TConfigIni LoadText(const std::string& text) {
    std::string path = (home_.Path() / "config.ini").string();
    WriteFileText(path, text);
    return TConfigIni::Load(path);
  }
  // Supplies the folder the fixture writes into, and also the ConfigDir that DefaultPath is
  // expected to build on.
  ScopedHome home_;
};

TEST_F(ConfigIniTest, MissingFileGivesDefaults) {
  TConfigIni config = TConfigIni::Load((home_.Path() / "missing.ini").string());
  EXPECT_EQ(config.ReadBuffer, 50);
  EXPECT_EQ(config.DefaultFieldType, "");
  EXPECT_EQ(config.PassPhrase, "52397");
}

TEST_F(ConfigIniTest, ReadBufferRules) {
  struct Case {
    const char* text;
    int expected;
  };
  // The cases fix the precedence rules. A valid [DBRead] value wins over [Unload]. An unparsable
  // [DBRead] value, or one equal to the default 50, lets [Unload] decide, yet 0 gives 50 even when
  // [Unload] holds 300. Values outside 1..65535 in either section fall back to 50. Section and key
  // names ignore case, and 0x20 is read as hex, giving 32.
  const Case cases[] = {
      {"", 50},
      {"[DBRead]\r\nReadBuffer=100\r\n", 100},
      {"[DBRead]\r\nReadBuffer=100\r\n[Unload]\r\nReadBuffer=200\r\n", 100},
      {"[Unload]\r\nReadBuffer=200\r\n", 200},
      {"[DBRead]\r\nReadBuffer=50\r\n[Unload]\r\nReadBuffer=300\r\n", 300},
      {"[DBRead]\r\nReadBuffer=0\r\n[Unload]\r\nReadBuffer=300\r\n", 50},
      {"[DBRead]\r\nReadBuffer=70000\r\n", 50},
      {"[DBRead]\r\nReadBuffer=-5\r\n", 50},
      {"[DBRead]\r\nReadBuffer=65535\r\n", 65535},
      {"[DBRead]\r\nReadBuffer=1\r\n", 1},
      {"[DBRead]\r\nReadBuffer=lots\r\n[Unload]\r\nReadBuffer=7\r\n", 7},
      {"[Unload]\r\nReadBuffer=70000\r\n", 50},
      {"[dbread]\nreadbuffer=0x20\n", 32},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LoadText(c.text).ReadBuffer, c.expected) << c.text;
  }
}

TEST_F(ConfigIniTest, DefaultFieldTypeAndPassPhrase) {
  TConfigIni config = LoadText(
      "[DBImport]\nDefaultFieldType= varchar(255) \n[Security]\nPassPhrase=\"my secret\"\n");
  EXPECT_EQ(config.DefaultFieldType, "varchar(255)");
  EXPECT_EQ(config.PassPhrase, "my secret");
  EXPECT_EQ(LoadText("[Security]\nPassPhrase=\n").PassPhrase, kDefaultPassPhrase);
}

TEST_F(ConfigIniTest, DefaultPathIsInTheApplicationFolder) {
  // DefaultPath must point into an application subfolder of ConfigDir, and calling it must also
  // create that folder.
  std::string folder = home_.ConfigDir().string() + "/MysqlFerrox/";
  EXPECT_EQ(TConfigIni::DefaultPath(), folder + "config.ini");
  EXPECT_TRUE(std::filesystem::is_directory(folder));
}

TEST_F(ConfigIniTest, KeepAlivesAndDatabaseTimeOuts) {
  struct Case {
    const char* text;
    int keepAliveSeconds, keepAliveCountMax, readTimeout, writeTimeout;
  };
  // SSH keepalive values below 1 are raised to 1, so 0 and -2 both become 1. A database read
  // timeout of 0 is kept as given. A huge read timeout is clamped to 86400 seconds.
  const Case cases[] = {
      // The defaults give up a silent SSH server within 100 seconds and never cut a long
      // statement of a healthy database server short of an hour.
      {"", 20, 4, 3600, 600},
      {"[SSH]\nKeepAliveSeconds=1\nKeepAliveCountMax=3\n", 1, 3, 3600, 600},
      {"[SSH]\nKeepAliveSeconds=0\nKeepAliveCountMax=-2\n", 1, 1, 3600, 600},
      {"[DBConnection]\nReadTimeout=0\nWriteTimeout=30\n", 20, 4, 0, 30},
      {"[DBConnection]\nReadTimeout=99999999\n", 20, 4, 86400, 600},
  };
  for (const Case& c : cases) {
    const TConfigIni config = LoadText(c.text);
    EXPECT_EQ(config.SSHKeepAliveSeconds, c.keepAliveSeconds) << c.text;
    EXPECT_EQ(config.SSHKeepAliveCountMax, c.keepAliveCountMax) << c.text;
    EXPECT_EQ(config.DBReadTimeoutSeconds, c.readTimeout) << c.text;
    EXPECT_EQ(config.DBWriteTimeoutSeconds, c.writeTimeout) << c.text;
  }
}

TEST_F(ConfigIniTest, ReportEndpointIsEmptyUnlessSetAndProductAddressesHaveDefaults) {
  // With nothing set, the report endpoint stays empty, while the product addresses take their
  // default constants. Values that are set are returned as written.
  const TConfigIni defaults = LoadText("");
  EXPECT_EQ(defaults.ReportEndpoint, "");
  EXPECT_EQ(defaults.Homepage, kDefaultHomepage);
  EXPECT_EQ(defaults.SupportEmail, kDefaultSupportEmail);
  const TConfigIni set = LoadText(
      "[Report]\nEndpoint=http://127.0.0.1:8080/report\n[Product]\nHomepage=https://h.test/\n"
      "SupportEmail=help@h.test\n");
  EXPECT_EQ(set.ReportEndpoint, "http://127.0.0.1:8080/report");
  EXPECT_EQ(set.Homepage, "https://h.test/");
  EXPECT_EQ(set.SupportEmail, "help@h.test");
}

}  // namespace
}  // namespace ferrox
