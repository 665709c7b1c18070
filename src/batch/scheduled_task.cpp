/*
 * Turns a scheduled task into the two crontab lines that carry it, and back again. The first is a
 * marker comment whose percent-encoded key=value pairs hold every setting. The second is a cron
 * line whose command runs the program inside a shell wrapper that writes the run record. Validate
 * checks a schedule, Describe puts it in words, NextRunTime finds its next start and CronFields
 * writes its cron time fields; TaskCronLine validates before it builds a line. A single run is
 * written as a yearly cron date, and the wrapper's date argument keeps it to the one day.
 */
#include "batch/scheduled_task.h"

#include <unistd.h>

#include <array>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string_view>

#include "batch/batch_options.h"
#include "platform/error.h"
#include "platform/special_folders.h"

namespace ferrox {
namespace {

// A line is ours only when it begins with exactly this text, and ParseTaskMarker reads the pairs
// after it, so changing the text hides every task already written.
const std::string kMarkerPrefix = "# MysqlFerrox task:";
// Indexed both by tm_wday and by the WeekDays bit number; in both, 0 is Sunday.
const std::array<const char*, 7> kWeekDayNames = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

/// The script cron runs around the task's program: $1 the run record, $2 the only day it may
/// run on (empty: any day), then the program. It writes the start before the program runs and
/// start, end and exit status after, and ends with the program's status. It holds no single
/// quote, so it can stand inside one.
const std::string kRunWrapper =
    "r=$1; d=$2; shift 2; [ -z \"$d\" ] || [ \"$(date +%F)\" = \"$d\" ] || exit 0; "
    "s=$(date \"+%F %T\"); echo \"start=$s\" >\"$r\"; \"$@\"; c=$?; "
    "printf \"start=%s\\nend=%s\\nstatus=%s\\n\" \"$s\" \"$(date \"+%F %T\")\" \"$c\" >\"$r\"; "
    "exit $c";

// Ties each kind to the key stored in marker lines and to the caption shown in the window; the
// order of kKinds is the order AllScheduleKinds returns.
struct KindName {
  TScheduleKind Kind;
  const char* Key;
  const char* Caption;
};
const std::array<KindName, 9> kKinds = {{
    {TScheduleKind::Once, "once", "Once"},
    {TScheduleKind::Daily, "daily", "Daily"},
    {TScheduleKind::Weekly, "weekly", "Weekly"},
    {TScheduleKind::Monthly, "monthly", "Monthly"},
    {TScheduleKind::AtStartup, "startup", "At system start-up"},
    {TScheduleKind::WhenIdle, "idle", "When idle"},
    {TScheduleKind::AtLogon, "logon", "At log-on"},
    {TScheduleKind::OnLock, "lock", "On workstation lock"},
    {TScheduleKind::OnUnlock, "unlock", "On workstation unlock"},
}};

// Searches kKinds in turn; a kind missing from the table gets the Daily entry.
const KindName& KindOf(TScheduleKind kind) {
  for (const KindName& entry : kKinds) {
    if (entry.Kind == kind) return entry;
  }
  return kKinds[1];
}

// Reverse of the Key column; an unknown or empty key, as from a damaged marker, gives none.
std::optional<TScheduleKind> KindByKey(const std::string& key) {
  for (const KindName& entry : kKinds) {
    if (key == entry.Key) return entry.Kind;
  }
  return std::nullopt;
}

// These characters stay as they are in marker values; space, '=', '%', '#' and control characters
// are not among them, so an encoded value can never split a pair or the line.
bool IsSafeMarkerChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) ||
         std::string_view("._/:,@+-").find(c) != std::string_view::npos;
}

// Every other byte becomes '%' and two upper-case hex digits, high half first: a space (0x20)
// gives "%20".
std::string PercentEncode(const std::string& value) {
  static const char* kHex = "0123456789ABCDEF";
  std::string encoded;
  for (char c : value) {
    if (IsSafeMarkerChar(c)) {
      encoded += c;
    } else {
      const auto byte = static_cast<unsigned char>(c);
      encoded += '%';
      encoded += kHex[byte >> 4];
      encoded += kHex[byte & 15];
    }
  }
  return encoded;
}

// Inverse of PercentEncode, and it also accepts lower-case digits; a '%' without two hex digits
// after it makes the whole value none, and ParseTaskMarker then rejects the line.
std::optional<std::string> PercentDecode(const std::string& value) {
  std::string decoded;
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] != '%') {
      decoded += value[i];
      continue;
    }
    // Two characters must follow the '%': for "a%4", i is 1 and i+2 is 3, which is not below the
    // size 3, so the value fails.
    if (i + 2 >= value.size()) return std::nullopt;
    const std::string hex = value.substr(i + 1, 2);
    if (!std::isxdigit(static_cast<unsigned char>(hex[0])) ||
        !std::isxdigit(static_cast<unsigned char>(hex[1]))) {
      return std::nullopt;
    }
    decoded += static_cast<char>(std::stoi(hex, nullptr, 16));
    i += 2;
  }
  return decoded;
}

// Pads to two digits, so 5 gives "05" and a time reads "09:05".
std::string TwoDigits(int value) {
  char text[8];
  std::snprintf(text, sizeof text, "%02d", value);
  return text;
}

std::string TimeOfDay(const TTaskSchedule& schedule) {
  return TwoDigits(schedule.Hour) + ":" + TwoDigits(schedule.Minute);
}

/// The date "yyyy-mm-dd" as a calendar day; none when it is no real day.
std::optional<std::tm> ParseDate(const std::string& date) {
  int year = 0, month = 0, day = 0;
  char tail = 0;
  // %c reads a character only when something follows the day, so a count of exactly 3 together
  // with the length 10 means the text is the date and nothing else.
  if (date.size() != 10 ||
      std::sscanf(date.c_str(), "%4d-%2d-%2d%c", &year, &month, &day, &tail) != 3) {
    return std::nullopt;
  }
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  // Noon is far from midnight, so a daylight-saving shift applied by mktime cannot move the day.
  tm.tm_hour = 12;
  tm.tm_isdst = -1;
  std::tm normalized = tm;
  // mktime rolls an impossible day forward, e.g. 2023-02-30 becomes 2 March, so a changed day or
  // month rejects the date.
  if (std::mktime(&normalized) == -1 || normalized.tm_mday != day ||
      normalized.tm_mon != month - 1) {
    return std::nullopt;
  }
  // Returns the tm before normalisation, whose tm_wday is not set; callers only pass it to mktime
  // or read tm_mday and tm_mon.
  return tm;
}

// Takes the tm by value so mktime can normalise it, including a tm_mday past the month's end as
// NextRunTime produces; tm_isdst -1 lets mktime decide whether summer time applies that day.
std::time_t AtTimeOfDay(std::tm day, const TTaskSchedule& schedule) {
  day.tm_hour = schedule.Hour;
  day.tm_min = schedule.Minute;
  day.tm_sec = 0;
  day.tm_isdst = -1;
  return std::mktime(&day);
}

// Expects a tm that has been through localtime_r, so tm_wday and tm_mday describe the real day;
// kinds other than the three repeating ones never match.
bool RunsOnDay(const TTaskSchedule& schedule, const std::tm& day) {
  switch (schedule.Kind) {
    case TScheduleKind::Daily:
      return true;
    case TScheduleKind::Weekly:
      // Example: WeekDays 0b0100010 (Mon and Fri) on a Friday, tm_wday 5, shifts bit 5 down to 1.
      return (schedule.WeekDays >> day.tm_wday & 1U) != 0;
    case TScheduleKind::Monthly:
      return day.tm_mday == schedule.DayOfMonth;
    default:
      return false;
  }
}

// A separator of exactly "," gives cron's day numbers and any other separator gives the names:
// 0b0100010 gives "1,5" with "," and "Mon, Fri" with ", "; bits above 6 are ignored.
std::string WeekDayList(unsigned days, const char* separator) {
  std::string list;
  for (int day = 0; day < 7; ++day) {
    if ((days >> day & 1U) == 0) continue;
    if (!list.empty()) list += separator;
    list += separator[0] == ',' && separator[1] == 0 ? std::to_string(day) : kWeekDayNames[day];
  }
  return list;
}

// Reverse of the "," form: only single digits 0 to 6 count, other items are skipped, and an empty
// list gives 0.
unsigned ParseWeekDays(const std::string& list) {
  unsigned days = 0;
  std::stringstream stream(list);
  std::string item;
  while (std::getline(stream, item, ',')) {
    if (item.size() == 1 && item[0] >= '0' && item[0] <= '6') days |= 1U << (item[0] - '0');
  }
  return days;
}

// Catches bytes below 0x20 and DEL; bytes from 0x80 up, as in UTF-8 names, pass.
bool HasControlChar(const std::string& text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return true;
  }
  return false;
}

/// cron turns every unescaped "%" of a command into a line break and drops the backslash of
/// "\%". A backslash that is part of a quoted path and stands before a "%" would swallow that
/// escape, so an empty quote pair ('') is put between them; it only occurs inside single quotes.
std::string EscapeForCron(const std::string& command) {
  // Example: 50% becomes 50\%, and a\% (a backslash, then '%') becomes a\''\%, so the backslash
  // stays literal and cron still sees an escaped '%'.
  std::string escaped;
  for (char c : command) {
    if (c == '%') {
      if (!escaped.empty() && escaped.back() == '\\') escaped += "''";
      escaped += "\\%";
    } else {
      escaped += c;
    }
  }
  return escaped;
}

// Keeps letters, digits and '-' and turns every other byte into '_': "Nightly backup!" gives
// "Nightly_backup_".
std::string SanitizedFileName(const std::string& name) {
  std::string file;
  for (char c : name) file += std::isalnum(static_cast<unsigned char>(c)) || c == '-' ? c : '_';
  return file;
}

}  // namespace

// Built from kKinds on the first call and returned by reference, so every caller shares one vector
// in table order.
const std::vector<TScheduleKind>& AllScheduleKinds() {
  static const std::vector<TScheduleKind> kinds = [] {
    std::vector<TScheduleKind> all;
    for (const KindName& entry : kKinds) all.push_back(entry.Kind);
    return all;
  }();
  return kinds;
}

std::string ScheduleKindCaption(TScheduleKind kind) { return KindOf(kind).Caption; }

// These are the five kinds CronFields can write; the event kinds are offered in the window but
// rejected by Validate.
bool CronCanExpress(TScheduleKind kind) {
  switch (kind) {
    case TScheduleKind::Once:
    case TScheduleKind::Daily:
    case TScheduleKind::Weekly:
    case TScheduleKind::Monthly:
    case TScheduleKind::AtStartup:
      return true;
    default:
      return false;
  }
}

// Checks in a fixed order, so the first problem found is the one reported: kind, then time, then
// the detail the kind uses; details of other kinds are not looked at.
void TTaskSchedule::Validate() const {
  if (!CronCanExpress(Kind)) {
    throw Error("cron cannot start a task \"" + ScheduleKindCaption(Kind) +
                "\"; choose a time of day or start-up");
  }
  if (Hour < 0 || Hour > 23 || Minute < 0 || Minute > 59) {
    throw Error("The start time " + std::to_string(Hour) + ":" + std::to_string(Minute) +
                " is not a time of day");
  }
  if (Kind == TScheduleKind::Once && !ParseDate(Date)) {
    throw Error("The start date \"" + Date + "\" is not a day in the form yyyy-mm-dd");
  }
  // Only bits 0 to 6 are days, so a mask holding only higher bits counts as empty.
  if (Kind == TScheduleKind::Weekly && (WeekDays & 0x7FU) == 0) {
    throw Error("A weekly schedule needs at least one day of the week");
  }
  if (Kind == TScheduleKind::Monthly && (DayOfMonth < 1 || DayOfMonth > 31)) {
    throw Error("The day of the month " + std::to_string(DayOfMonth) + " is not between 1 and 31");
  }
}

// The weekly text uses the name form of WeekDayList; kinds cron cannot express fall back to their
// caption.
std::string TTaskSchedule::Describe() const {
  const std::string at = "At " + TimeOfDay(*this);
  switch (Kind) {
    case TScheduleKind::Once:
      return at + " on " + Date;
    case TScheduleKind::Daily:
      return at + " every day";
    case TScheduleKind::Weekly:
      return at + " every " + WeekDayList(WeekDays, ", ");
    case TScheduleKind::Monthly:
      return at + " on day " + std::to_string(DayOfMonth) + " of every month";
    case TScheduleKind::AtStartup:
      return "At system start-up";
    default:
      return ScheduleKindCaption(Kind);
  }
}

// A single run gets its one time directly; the repeating kinds try each day from today on and take
// the first that is later than now and is a day the schedule runs on.
std::optional<std::time_t> TTaskSchedule::NextRunTime(std::time_t now) const {
  if (Kind == TScheduleKind::Once) {
    const std::optional<std::tm> day = ParseDate(Date);
    if (!day) return std::nullopt;
    const std::time_t time = AtTimeOfDay(*day, *this);
    return time > now ? std::optional<std::time_t>(time) : std::nullopt;
  }
  if (Kind != TScheduleKind::Daily && Kind != TScheduleKind::Weekly &&
      Kind != TScheduleKind::Monthly) {
    return std::nullopt;
  }
  std::tm today{};
  localtime_r(&now, &today);
  // Every schedule of these kinds runs within a year; day 31 comes round within two months.
  for (int offset = 0; offset <= 366; ++offset) {
    std::tm day = today;
    // mktime in AtTimeOfDay normalises a day past the month's end: 30 January plus 3 is 2
    // February.
    day.tm_mday += offset;
    const std::time_t time = AtTimeOfDay(day, *this);
    std::tm normalized{};
    // Converted back so RunsOnDay sees the real weekday and day of month.
    localtime_r(&time, &normalized);
    // time > now skips today's slot once it has passed: at 10:00, a daily 02:30 schedule returns
    // tomorrow's 02:30.
    if (time > now && RunsOnDay(*this, normalized)) return time;
  }
  return std::nullopt;
}

// The fields are minute, hour, day of month, month and day of week.
std::string TTaskSchedule::CronFields() const {
  const std::string minuteHour = std::to_string(Minute) + " " + std::to_string(Hour);
  switch (Kind) {
    // A single run becomes a day and month with any year, so cron would start it every year; the
    // date argument TaskCronLine gives the wrapper lets only the given day through.
    case TScheduleKind::Once: {
      const std::optional<std::tm> day = ParseDate(Date);
      if (!day) break;
      return minuteHour + " " + std::to_string(day->tm_mday) + " " +
             std::to_string(day->tm_mon + 1) + " *";
    }
    case TScheduleKind::Daily:
      return minuteHour + " * * *";
    case TScheduleKind::Weekly:
      return minuteHour + " * * " + WeekDayList(WeekDays, ",");
    case TScheduleKind::Monthly:
      return minuteHour + " " + std::to_string(DayOfMonth) + " * *";
    case TScheduleKind::AtStartup:
      return "@reboot";
    default:
      break;
  }
  // Reaching here means the kind or the date is unusable; Validate throws the specific message,
  // and the general one covers anything it lets pass.
  Validate();
  throw Error("The schedule cannot be written as a crontab line");
}

void TScheduledTask::ValidateName(const std::string& name) {
  if (name.empty()) throw Error("Please enter a task name.");
  if (HasControlChar(name)) {
    // The name goes into the message percent-encoded, so its control character shows as %0A or the
    // like instead of breaking the text.
    throw Error("The task name \"" + PercentEncode(name) +
                "\" holds a line break or another control character");
  }
}

// The program and run record paths must not be empty and must hold no CR, LF or NUL, since both go
// into the single crontab command line; other characters are handled by quoting. The schedule is
// checked last.
void TScheduledTask::Validate() const {
  ValidateName(Name);
  const std::pair<const std::string*, const char*> paths[] = {{&Program, "program to run"},
                                                              {&RunRecordFile, "run record file"}};
  for (const auto& [path, what] : paths) {
    if (path->empty()) throw Error(std::string("The task \"") + Name + "\" has no " + what);
    if (path->find_first_of("\n\r") != std::string::npos || path->find('\0') != std::string::npos) {
      throw Error(std::string("The ") + what + " of task \"" + Name +
                  "\" holds a line break, which a crontab line cannot carry");
    }
  }
  Schedule.Validate();
}

// Every free-text value is percent-encoded so that each pair stays one token without whitespace;
// kind, time, days and day are built from restricted values.
std::string TaskMarkerLine(const TScheduledTask& task) {
  const TTaskSchedule& schedule = task.Schedule;
  return kMarkerPrefix + " v=1 name=" + PercentEncode(task.Name) +
         " kind=" + KindOf(schedule.Kind).Key + " time=" + TimeOfDay(schedule) +
         " date=" + PercentEncode(schedule.Date) + " days=" + WeekDayList(schedule.WeekDays, ",") +
         " day=" + std::to_string(schedule.DayOfMonth) + " creator=" + PercentEncode(task.Creator) +
         " program=" + PercentEncode(task.Program) + " record=" + PercentEncode(task.RunRecordFile);
}

// Rejects the line when a pair has no '=' or holds a bad escape; a key read later replaces an
// earlier one, and unknown keys are kept but not used.
std::optional<TScheduledTask> ParseTaskMarker(const std::string& line) {
  if (line.rfind(kMarkerPrefix, 0) != 0) return std::nullopt;
  std::map<std::string, std::string> values;
  std::stringstream stream(line.substr(kMarkerPrefix.size()));
  std::string pair;
  while (stream >> pair) {
    const std::size_t equals = pair.find('=');
    if (equals == std::string::npos) return std::nullopt;
    const std::optional<std::string> value = PercentDecode(pair.substr(equals + 1));
    if (!value) return std::nullopt;
    values[pair.substr(0, equals)] = *value;
  }
  // values[...] inserts an empty string for a missing key, so a missing kind, name or time fails
  // these checks, while a missing date, days or day gives an empty date, no days and day 0.
  const std::optional<TScheduleKind> kind = KindByKey(values["kind"]);
  int hour = 0, minute = 0;
  // Only version 1 is read; the time needs two numbers as "h:m", and their range is left to
  // Validate.
  if (values["v"] != "1" || !kind || values["name"].empty() ||
      std::sscanf(values["time"].c_str(), "%d:%d", &hour, &minute) != 2) {
    return std::nullopt;
  }
  TScheduledTask task;
  task.Name = values["name"];
  task.Creator = values["creator"];
  task.Program = values["program"];
  task.RunRecordFile = values["record"];
  task.Schedule.Kind = *kind;
  task.Schedule.Hour = hour;
  task.Schedule.Minute = minute;
  task.Schedule.Date = values["date"];
  task.Schedule.WeekDays = ParseWeekDays(values["days"]);
  task.Schedule.DayOfMonth = std::atoi(values["day"].c_str());
  return task;
}

// Validates first, so no line is built from a task that could not run.
std::string TaskCronLine(const TScheduledTask& task) {
  task.Validate();
  const std::string onlyOn = task.Schedule.Kind == TScheduleKind::Once ? task.Schedule.Date : "";
  // Each argument is single-quoted on its own; "ferrox-task" becomes $0 of the sh -c script, so
  // the record file, date and program are $1, $2 and $3, which matches the wrapper's shift 2.
  const std::string command = "/bin/sh -c " + ShellSingleQuote(kRunWrapper) + " ferrox-task " +
                              ShellSingleQuote(task.RunRecordFile) + " " +
                              ShellSingleQuote(onlyOn) + " " + ShellSingleQuote(task.Program);
  // Escaping for cron comes after shell quoting, so it covers every '%' of the finished command,
  // including the wrapper's date formats.
  return task.Schedule.CronFields() + " " + EscapeForCron(command);
}

// Uses the same wrapper as the crontab line but passes it as separate arguments, with no shell
// quoting or cron escaping; the empty date argument lets it run on any day.
std::vector<std::string> TaskRunArguments(const TScheduledTask& task) {
  return {"/bin/sh", "-c", kRunWrapper, "ferrox-task", task.RunRecordFile, "", task.Program};
}

// Tries the script's own folder first, checked with access(W_OK) for this process's user; a
// program with no folder part goes straight to the per-user folder, which is created when missing.
std::string DefaultRunRecordFile(const std::string& program, const std::string& taskName) {
  const std::filesystem::path folder = std::filesystem::path(program).parent_path();
  if (!folder.empty() && ::access(folder.c_str(), W_OK) == 0)
    return ChangeFileExt(program, ".lastrun");
  const std::string tasks = GetAppDataFolder("MysqlFerrox") + "tasks";
  ForceDirectories(tasks);
  return tasks + "/" + SanitizedFileName(taskName) + ".lastrun";
}

// Parses key=value lines: lines without '=' are skipped, a repeated key keeps its last value, and
// an empty status leaves ExitStatus unset. A file holding only start=, as the wrapper writes
// before the program runs, reads as started but not ended.
TRunRecord ReadRunRecord(const std::string& path) {
  TRunRecord record;
  std::ifstream file(path);
  if (!file) return record;
  record.Exists = true;
  std::string line;
  while (std::getline(file, line)) {
    const std::size_t equals = line.find('=');
    if (equals == std::string::npos) continue;
    const std::string key = line.substr(0, equals);
    const std::string value = line.substr(equals + 1);
    if (key == "start") record.Start = value;
    if (key == "end") record.End = value;
    if (key == "status" && !value.empty()) record.ExitStatus = std::atoi(value.c_str());
  }
  return record;
}

// The checks run in order, so a record with a start and no end shows as running before a past
// single run is reported as finished.
std::string TaskStatus(const TScheduledTask& task, const TRunRecord& record, std::time_t now) {
  if (record.Exists && record.End.empty()) return "Running";
  if (task.Schedule.Kind == TScheduleKind::Once && !task.Schedule.NextRunTime(now))
    return "No more runs";
  return record.Exists ? "Ready" : "Has not run";
}

std::string FormatLocalTime(std::time_t time) {
  std::tm local{};
  localtime_r(&time, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local);
  return text;
}

// Each ' closes the quote, adds an escaped quote and reopens it, so it's gives 'it'\''s'; an empty
// value gives ''.
std::string ShellSingleQuote(const std::string& value) {
  std::string quoted = "'";
  for (char c : value) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

}  // namespace ferrox
