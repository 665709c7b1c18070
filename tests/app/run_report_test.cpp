// The run report's document against its published schema, and reading the counts back the way
// the task list does: from the report a batch script names, tolerating broken or missing files.
#include "app/run_report.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include <nlohmann/json.hpp>

#include "batch/batch_options.h"
#include "support/test_env.h"

namespace ferrox::testing {
namespace {

using nlohmann::json;

// The schema is read from the source tree's docs folder, so any change to it or to the report
// fails this test until both agree.
json Schema() {
  return json::parse(ReadFileText(std::string(FERROX_SOURCE_DIR) + "/docs/run_report.schema.json"));
}

/// The object's keys are exactly the schema's properties, and every required one is there.
void ExpectKeysOf(const json& object, const json& schema) {
  std::set<std::string> keys, properties, required;
  for (const auto& [key, value] : object.items()) keys.insert(key);
  for (const auto& [key, value] : schema["properties"].items()) properties.insert(key);
  for (const auto& key : schema["required"]) required.insert(key.get<std::string>());
  // Equal key sets mean no extra and no missing field; required equal to properties means the
  // schema makes every field required.
  EXPECT_EQ(keys, properties);
  EXPECT_EQ(required, properties);
}

// One source side with every identity field set, no target, and the same item added twice, so the
// summed counts are doubles of the item's.
TRunReport FullReport() {
  TRunReport report("9.8.7");
  TServerIdentity side;
  side.HostName = "db1";
  side.Port = 3307;
  side.ServerId = 11;
  side.ServerUuid = "3e11fa47-71ca-11e1-9e33-c80aa9429562";
  side.Version = "8.0.36";
  side.Schema = "shop";
  side.User = "copy@%";
  side.ThroughSsh = true;
  side.SshServer = "jump:22";
  side.TlsVersion = "TLSv1.3";
  report.SetSource(side);
  TItemResult item;
  item.Source = "orders";
  item.Target = "orders_copy";
  item.LoadType = "Update";
  item.Result = "Partly";
  item.RowsRead = 10;
  item.RowsWritten = 6;
  item.RowsSkippedPresent = 1;
  item.RowsRejected = 2;
  item.RowsNotMatched = 1;
  item.BadFile = "/tmp/orders_bad.csv";
  item.Verified = false;
  item.VerifyText = "differs";
  item.Seconds = 1.5;
  report.AddItems({item, item});
  return report;
}

TEST(RunReport, TheDocumentHasExactlyTheFieldsItsSchemaNames) {
  const json schema = Schema();
  const json document = json::parse(FullReport().ToJson(1, std::chrono::system_clock::now()));
  ExpectKeysOf(document, schema);
  ExpectKeysOf(document["source"], schema["$defs"]["side"]);
  // The target side is never set, so it is written as null.
  EXPECT_TRUE(document["target"].is_null());
  ASSERT_EQ(document["items"].size(), 2u);
  ExpectKeysOf(document["items"][0], schema["$defs"]["item"]);
  EXPECT_EQ(document["source"]["server_uuid"], "3e11fa47-71ca-11e1-9e33-c80aa9429562");
  EXPECT_EQ(document["source"]["tls"], true);
  EXPECT_EQ(document["items"][0]["verify"], "differ");
  EXPECT_EQ(document["items"][0]["rows_not_matched"], 1);
  EXPECT_EQ(document["version"], "9.8.7");
}

TEST(RunReport, TimesAreIsoUtc) {
  EXPECT_EQ(TRunReport::IsoTime(std::chrono::system_clock::from_time_t(0)), "1970-01-01T00:00:00Z");
  EXPECT_EQ(TRunReport::IsoTime(std::chrono::system_clock::from_time_t(1767225599)),
            "2025-12-31T23:59:59Z");
}

// The counts are summed over both items, 6 + 6 = 12 written and 2 + 2 = 4 rejected, and the exit
// status passed to Write comes back unchanged.
TEST(RunReport, WrittenReportIsReadBackAsSummedCounts) {
  TempDir dir;
  FullReport().Write(dir.File("r.json"), 1);
  const auto counts = ReadReportCounts(dir.File("r.json"));
  ASSERT_TRUE(counts);
  EXPECT_EQ(counts->RowsWritten, 12);
  EXPECT_EQ(counts->RowsRejected, 4);
  EXPECT_EQ(counts->ExitStatus, 1);
}

TEST(RunReport, ReportsThatCannotBeReadGiveNoCounts) {
  // Each case gives no counts: empty or cut-off text, a top-level array, a missing or string
  // exit_status, an item without rows_rejected, or a string count.
  const std::string cases[] = {
      "",
      "{\"exit_status\": 0, \"items\": [",
      "[1, 2]",
      "{\"items\": []}",
      "{\"exit_status\": \"0\", \"items\": []}",
      "{\"exit_status\": 0, \"items\": [{\"rows_written\": 3}]}",
      "{\"exit_status\": 0, \"items\": [{\"rows_written\": \"3\", \"rows_rejected\": 0}]}",
  };
  TempDir dir;
  for (const std::string& text : cases) {
    SCOPED_TRACE(text);
    WriteFileText(dir.File("r.json"), text);
    EXPECT_FALSE(ReadReportCounts(dir.File("r.json")));
  }
  EXPECT_FALSE(ReadReportCounts(dir.File("missing.json")));
  // A missing file and a directory path give no counts either.
  EXPECT_FALSE(ReadReportCounts(dir.Path().string()));
}

TEST(ScriptReportFile, FindsTheReportParameterOfAScript) {
  struct Case {
    std::string text, report;
  };
  // The script must start with "#!"; only a whole "report=" parameter counts, not "myreport="; the
  // quotes are removed and a backslash before a quote or dollar is dropped.
  const Case cases[] = {
      {"#!/bin/sh\n\"/usr/bin/mysqlferrox\"  session=\"/a.uld\" logfile=\"/a.log\" "
       "report=\"/r \\\"x\\\" \\$y.json\"\n",
       "/r \"x\" $y.json"},
      {"#!/bin/sh\nmysqlferrox session=/a.uld report=/r.json logfile=/a.log\n", "/r.json"},
      {"#!/bin/sh\nmysqlferrox session=/a.uld logfile=/a.log\n", ""},
      {"#!/bin/sh\nmysqlferrox session=/a.uld myreport=/r.json\n", ""},
      {"mysqlferrox session=/a.uld report=/r.json\n", ""},  // no script
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    WriteFileText(dir.File("run.sh"), c.text);
    EXPECT_EQ(ScriptReportFile(dir.File("run.sh")), c.report);
  }
  EXPECT_EQ(ScriptReportFile(dir.File("missing.sh")), "");
  // A script past the size the reader accepts gives an empty name even though it has a report
  // parameter.
  WriteFileText(dir.File("big.sh"), "#!/bin/sh\n" + std::string(100 * 1024, '#') + " report=/r\n");
  EXPECT_EQ(ScriptReportFile(dir.File("big.sh")), "");
}

}  // namespace
}  // namespace ferrox::testing
