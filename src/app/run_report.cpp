/*
 * Builds the run report as JSON with nlohmann::json and reads counts back from such a file.
 * TRunReport gathers both sides' identities and the item results during a run. ToJson turns them
 * into one object with fixed keys, and Write stores it through WriteFileAtomically.
 * ReadReportCounts accepts a file only when it has an integer exit_status and an items array whose
 * every entry has integer rows_written and rows_rejected.
 */
#include "app/run_report.h"

#include <ctime>

#include <nlohmann/json.hpp>

#include "platform/error.h"
#include "platform/file_io.h"

namespace ferrox {
namespace {

using nlohmann::json;

// Absent text is written as JSON null rather than as a string.
json OrNull(const std::string& text) { return text.empty() ? json(nullptr) : json(text); }

// A side never set is null as a whole. tls is derived from TlsVersion having text, so tls false
// and tls_version null always come together.
json SideJson(const std::optional<TServerIdentity>& side) {
  if (!side) return nullptr;
  return {
      {"hostname", side->HostName},
      {"port", side->Port},
      {"server_id", side->ServerId},
      {"server_uuid", side->ServerUuid ? json(*side->ServerUuid) : json(nullptr)},
      {"version", side->Version},
      {"schema", OrNull(side->Schema)},
      {"user", side->User},
      {"ssh", side->ThroughSsh},
      {"ssh_server", OrNull(side->SshServer)},
      {"tls", !side->TlsVersion.empty()},
      {"tls_version", OrNull(side->TlsVersion)},
  };
}

// Not verified gives null, a true result "match", and a false one "differ".
json VerifyJson(const TItemResult& item) {
  if (!item.Verified) return nullptr;
  return *item.Verified ? "match" : "differ";
}

json ItemJson(const TItemResult& item) {
  return {
      {"source", item.Source},
      {"target", item.Target},
      {"load_type", OrNull(item.LoadType)},
      {"result", item.Result},
      {"rows_read", item.RowsRead},
      {"rows_written", item.RowsWritten},
      {"rows_skipped_present", item.RowsSkippedPresent},
      {"rows_rejected", item.RowsRejected},
      {"rows_not_matched", item.RowsNotMatched},
      {"bad_file", OrNull(item.BadFile)},
      {"verify", VerifyJson(item)},
      {"verify_text", OrNull(item.VerifyText)},
      {"seconds", item.Seconds},
  };
}

}  // namespace

TRunReport::TRunReport(std::string programVersion)
    : programVersion_(std::move(programVersion)), started_(TClock::now()) {}

void TRunReport::AddItems(const std::vector<TItemResult>& items) {
  items_.insert(items_.end(), items.begin(), items.end());
}

// gmtime_r converts to UTC, matching the Z suffix; the format yields 20 characters, which fit the
// 32-byte buffer.
std::string TRunReport::IsoTime(TClock::time_point time) {
  const std::time_t seconds = TClock::to_time_t(time);
  std::tm parts{};
  gmtime_r(&seconds, &parts);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
  return text;
}

// Items keep the order they were added in. The end time is a parameter so that Write can stamp the
// moment of writing.
std::string TRunReport::ToJson(int exitStatus, TClock::time_point endTime) const {
  json items = json::array();
  for (const auto& item : items_) items.push_back(ItemJson(item));
  const json document = {
      {"program", "mysqlferrox"},     {"version", programVersion_},
      {"started", IsoTime(started_)}, {"ended", IsoTime(endTime)},
      {"exit_status", exitStatus},    {"source", SideJson(source_)},
      {"target", SideJson(target_)},  {"items", items},
  };
  // Invalid UTF-8 in a name or message is replaced rather than failing the whole report.
  return document.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
}

// Any standard exception from building or writing the document comes back as Error, with the
// original message appended.
void TRunReport::Write(const std::string& path, int exitStatus) const {
  try {
    WriteFileAtomically(path, ToJson(exitStatus, TClock::now()));
  } catch (const std::exception& error) {
    throw Error("Cannot write the run report: " + std::string(error.what()));
  }
}

std::optional<TReportCounts> ReadReportCounts(const std::string& path) {
  std::optional<std::string> text;
  try {
    // A read that throws, like one that returns no text, gives no counts instead of an error.
    text = ReadWholeFile(path);
  } catch (const std::exception&) {
    return std::nullopt;
  }
  if (!text) return std::nullopt;
  // With exceptions turned off, bad JSON parses to a discarded value, which then fails the
  // is_object test.
  const json document = json::parse(*text, nullptr, false);
  if (!document.is_object() || !document.contains("items") || !document["items"].is_array() ||
      !document.contains("exit_status") || !document["exit_status"].is_number_integer()) {
    return std::nullopt;
  }
  TReportCounts counts;
  counts.ExitStatus = document["exit_status"].get<int>();
  // One malformed item rejects the whole file, so partial sums are never returned. For example,
  // items with rows_written 10 and 5 and rows_rejected 0 and 2 give 15 and 2.
  for (const json& item : document["items"]) {
    if (!item.is_object() || !item.contains("rows_written") || !item.contains("rows_rejected") ||
        !item["rows_written"].is_number_integer() || !item["rows_rejected"].is_number_integer()) {
      return std::nullopt;
    }
    counts.RowsWritten += item["rows_written"].get<long long>();
    counts.RowsRejected += item["rows_rejected"].get<long long>();
  }
  return counts;
}

}  // namespace ferrox
