/*
 * Tests TCmdLineParams over "name=value" entries: names are matched regardless of case, the first
 * match wins, values are trimmed and split at the first "=", and entries without "=" count neither
 * as values nor for Has. The usage text must start with "Usage: mysqlferrox" and mention each
 * parameter and the exit statuses.
 */
#include "app/command_line.h"

#include <gtest/gtest.h>

namespace ferrox {
namespace {

TEST(CmdLineParamsTest, ValuesAreFoundByNameInAnyCase) {
  TCmdLineParams params({"session= /data/a b.uld ", "LogFile=/tmp/run.log", "Session=/second.uld",
                         "flag", "empty=", "sql=x=y"});
  const std::pair<const char*, const char*> cases[] = {
      {"session", "/data/a b.uld"},  // the first entry wins; values are trimmed
      {"SESSION", "/data/a b.uld"},
      {"logfile", "/tmp/run.log"},
      {"sql", "x=y"},  // split at the first "="
      {"empty", ""},
      {"flag", ""},  // entries without "=" are never read
      {"workspace", ""},
  };
  for (const auto& [name, value] : cases) {
    EXPECT_EQ(params.Value(name), value) << name;
  }
  // Has is true for an empty value, so it tells "empty=" apart from an absent name, which Value
  // alone cannot.
  EXPECT_TRUE(params.Has("EMPTY"));
  EXPECT_TRUE(params.Has("Logfile"));
  EXPECT_FALSE(params.Has("flag"));
  EXPECT_FALSE(params.Has("workspace"));
}

TEST(CmdLineParamsTest, UsageTextNamesTheParametersAndExitStatuses) {
  const std::string usage = UsageText();
  EXPECT_EQ(usage.rfind("Usage: mysqlferrox", 0), 0u);
  for (const char* word : {"session=", "workspace=", "sql=", "source_sql=", "dest_sql=", "logfile=",
                           "--help", "--version", "Exit status"}) {
    EXPECT_NE(usage.find(word), std::string::npos) << word;
  }
}

}  // namespace
}  // namespace ferrox
