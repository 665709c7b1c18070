/*
 * Tests schedule arithmetic, cron rendering, validation and the marker round trip for scheduled
 * tasks. LocalTime and Schedule build the inputs. NextRunTime is checked from one fixed local
 * moment, CronFields and Describe are checked for each kind, and Validate's error texts are
 * checked for schedules and tasks that cron cannot keep. TaskMarkerLine and ParseTaskMarker must
 * round-trip names and paths that hold quotes, percent signs and shell syntax, and must refuse
 * damaged markers. The last test passes TaskCronLine through CommandOf and AsCronRunsIt, which
 * take and unescape the command as cron does, and then runs it with /bin/sh -c on paths built to
 * break quoting.
 */
#include "batch/scheduled_task.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "batch/process.h"
#include "support/test_env.h"

namespace ferrox {
namespace {

using testing::ReadFileText;
using testing::TempDir;
using testing::WriteFileText;

// tm_isdst = -1 lets mktime decide whether daylight saving applies, so the result is the asked
// wall-clock time in the local zone in either season. tm_year counts from 1900 and tm_mon from 0.
std::time_t LocalTime(int year, int month, int day, int hour, int minute) {
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_isdst = -1;
  return std::mktime(&tm);
}

// Only kind, hour and minute are set here, so WeekDays, DayOfMonth and Date keep their defaults
// unless a test assigns them.
TTaskSchedule Schedule(TScheduleKind kind, int hour, int minute) {
  TTaskSchedule schedule;
  schedule.Kind = kind;
  schedule.Hour = hour;
  schedule.Minute = minute;
  return schedule;
}

/// The command as cron hands it to the shell: "\%" becomes "%", an unescaped "%" ends the
/// command (the rest would be its input). This is the rule of crontab(5).
std::string AsCronRunsIt(const std::string& command) {
  std::string shell;
  bool escaped = false;
  // A backslash is copied first and then overwritten by the percent it escapes. For example, a
  // backslash followed by a percent gives one percent, a backslash before b stays as it is, and
  // "10% x" stops at "10".
  for (char c : command) {
    if (escaped) {
      escaped = false;
      if (c == '%') {
        shell.back() = '%';
        continue;
      }
    } else if (c == '\\') {
      escaped = true;
    } else if (c == '%') {
      break;
    }
    shell += c;
  }
  return shell;
}

/// The command part of a crontab line with five time fields.
std::string CommandOf(const std::string& cronLine) {
  std::size_t at = 0;
  // Each pass moves just past the next blank, so after five passes at points at the first
  // character of the command. This needs single blanks between the fields, as in "30 2 * * *".
  for (int field = 0; field < 5; ++field) at = cronLine.find(' ', at) + 1;
  return cronLine.substr(at);
}

TEST(ScheduledTask, NextRunTimeFollowsEachKindOfSchedule) {
  // The reference moment is a Tuesday at 12:00 local time, and every expected value below counts
  // from it.
  const std::time_t tuesdayNoon = LocalTime(2026, 3, 10, 12, 0);
  struct Case {
    const char* what;
    TTaskSchedule schedule;
    const char* expected;
  };
  auto weekly = Schedule(TScheduleKind::Weekly, 8, 0);
  // Bits 1 and 5 pick Monday and Friday. From Tuesday noon, the next 08:00 on one of those days is
  // that Friday.
  weekly.WeekDays = 1U << 1 | 1U << 5;
  auto sameWeekdayNow = Schedule(TScheduleKind::Weekly, 12, 0);
  // Bit 2 is Tuesday at exactly 12:00. A run that falls on the current minute is not taken, so the
  // next run comes a week later.
  sameWeekdayNow.WeekDays = 1U << 2;
  auto day31 = Schedule(TScheduleKind::Monthly, 9, 0);
  day31.DayOfMonth = 31;
  auto day10 = Schedule(TScheduleKind::Monthly, 11, 0);
  day10.DayOfMonth = 10;
  // Once schedules compare the full date and time: 12:30 on the same day is still ahead, while
  // 23:00 the day before has passed and gives no next run.
  auto onceLater = Schedule(TScheduleKind::Once, 12, 30);
  onceLater.Date = "2026-03-10";
  auto oncePast = Schedule(TScheduleKind::Once, 23, 0);
  oncePast.Date = "2026-03-09";
  const Case cases[] = {
      {"daily, time passed today", Schedule(TScheduleKind::Daily, 2, 30), "2026-03-11 02:30"},
      {"daily, later today", Schedule(TScheduleKind::Daily, 13, 0), "2026-03-10 13:00"},
      {"weekly Mon and Fri", weekly, "2026-03-13 08:00"},
      {"weekly at this very minute", sameWeekdayNow, "2026-03-17 12:00"},
      {"monthly on the 31st", day31, "2026-03-31 09:00"},
      {"monthly, day passed", day10, "2026-04-10 11:00"},
      {"once, later today", onceLater, "2026-03-10 12:30"},
      {"once, past", oncePast, "Never"},
      {"start-up", Schedule(TScheduleKind::AtStartup, 0, 0), "Never"},
  };
  for (const Case& c : cases) {
    const auto next = c.schedule.NextRunTime(tuesdayNoon);
    // An empty result means no next run and prints as Never, which both the past Once case and
    // AtStartup give.
    EXPECT_EQ(next ? FormatLocalTime(*next) : "Never", c.expected) << c.what;
  }
  // April has no 31st: cron skips it, so does the next run time.
  EXPECT_EQ(FormatLocalTime(*day31.NextRunTime(LocalTime(2026, 4, 1, 0, 0))), "2026-05-31 09:00");
}

TEST(ScheduledTask, CronFieldsAndWordsPerKind) {
  auto weekly = Schedule(TScheduleKind::Weekly, 8, 5);
  // Bits 0 and 3 render as "0,3" and "Sun, Wed", so bit n is cron's weekday n, with 0 for Sunday.
  weekly.WeekDays = 1U << 0 | 1U << 3;
  auto monthly = Schedule(TScheduleKind::Monthly, 23, 59);
  monthly.DayOfMonth = 15;
  auto once = Schedule(TScheduleKind::Once, 7, 0);
  once.Date = "2027-01-31";
  // A Once schedule becomes a cron line on its day and month with any weekday. AtStartup writes
  // @reboot in place of the five fields.
  const std::tuple<TTaskSchedule, const char*, const char*> cases[] = {
      {Schedule(TScheduleKind::Daily, 2, 30), "30 2 * * *", "At 02:30 every day"},
      {weekly, "5 8 * * 0,3", "At 08:05 every Sun, Wed"},
      {monthly, "59 23 15 * *", "At 23:59 on day 15 of every month"},
      {once, "0 7 31 1 *", "At 07:00 on 2027-01-31"},
      {Schedule(TScheduleKind::AtStartup, 0, 0), "@reboot", "At system start-up"},
  };
  for (const auto& [schedule, fields, words] : cases) {
    EXPECT_EQ(schedule.CronFields(), fields) << words;
    EXPECT_EQ(schedule.Describe(), words);
  }
}

TEST(ScheduledTask, SchedulesCronCannotKeepOrDetailsOutOfRangeAreRefused) {
  auto badDate = Schedule(TScheduleKind::Once, 1, 0);
  badDate.Date = "2027-02-30";
  auto noDays = Schedule(TScheduleKind::Weekly, 1, 0);
  auto day32 = Schedule(TScheduleKind::Monthly, 1, 0);
  day32.DayOfMonth = 32;
  // AtLogon and WhenIdle are kinds that cron has no trigger for. The other cases check ranges:
  // hour 24, a day that does not exist in its month, an empty weekday set and day 32.
  const std::pair<TTaskSchedule, const char*> cases[] = {
      {Schedule(TScheduleKind::AtLogon, 0, 0),
       "cron cannot start a task \"At log-on\"; choose a time of day or start-up"},
      {Schedule(TScheduleKind::WhenIdle, 0, 0),
       "cron cannot start a task \"When idle\"; choose a time of day or start-up"},
      {Schedule(TScheduleKind::Daily, 24, 0), "The start time 24:0 is not a time of day"},
      {badDate, "The start date \"2027-02-30\" is not a day in the form yyyy-mm-dd"},
      {noDays, "A weekly schedule needs at least one day of the week"},
      {day32, "The day of the month 32 is not between 1 and 31"},
  };
  for (const auto& [schedule, message] : cases) {
    // Each case compares the whole message, not just a part of it.
    EXPECT_EQ(testing::ErrorOf([&] { schedule.Validate(); }), message);
  }
}

TEST(ScheduledTask, MarkerKeepsEveryCharacterOfNamesAndPaths) {
  TScheduledTask task;
  task.Name = "Kopie \"Ä\" 100% it's $HOME `id` a\\b;c";
  task.Program = "/data/with blank/it's/$x/100%/run.sh";
  task.Creator = "anna maria";
  task.RunRecordFile = "/data/with blank/run.lastrun";
  task.Schedule = Schedule(TScheduleKind::Weekly, 6, 45);
  task.Schedule.WeekDays = 0x41;
  const std::string marker = TaskMarkerLine(task);
  // The marker must fit on one line and start with the fixed prefix that ParseTaskMarker looks
  // for.
  EXPECT_EQ(marker.find('\n'), std::string::npos);
  EXPECT_EQ(marker.rfind("# MysqlFerrox task: ", 0), 0U);

  const auto parsed = ParseTaskMarker(marker);
  ASSERT_TRUE(parsed.has_value());
  EXPECT_EQ(parsed->Name, task.Name);
  EXPECT_EQ(parsed->Program, task.Program);
  EXPECT_EQ(parsed->Creator, task.Creator);
  EXPECT_EQ(parsed->RunRecordFile, task.RunRecordFile);
  EXPECT_EQ(parsed->Schedule.Describe(), task.Schedule.Describe());

  // Each damaged marker is refused rather than guessed at: a percent escape that is not hex, an
  // unknown version, an unknown kind, and a plain comment without the prefix.
  for (const char* damaged :
       {"# MysqlFerrox task: v=1 name=%ZZ kind=daily time=01:00",
        "# MysqlFerrox task: v=2 name=a kind=daily time=01:00",
        "# MysqlFerrox task: v=1 name=a kind=hourly time=01:00", "# a comment of the user"}) {
    EXPECT_FALSE(ParseTaskMarker(damaged).has_value()) << damaged;
  }
}

TEST(ScheduledTask, NamesWithLineBreaksAreRefused) {
  TScheduledTask task;
  task.Program = "/bin/true";
  task.RunRecordFile = "/tmp/r";
  // Carriage return and tab are refused just as a newline is, and an empty name gets its own
  // message.
  for (const char* name : {"two\nlines", "car\rriage", "tab\tbed"}) {
    task.Name = name;
    EXPECT_NE(testing::ErrorOf([&] { task.Validate(); }).find("line break or another control"),
              std::string::npos);
  }
  task.Name = "";
  EXPECT_EQ(testing::ErrorOf([&] { task.Validate(); }), "Please enter a task name.");
  task.Name = "fine";
  // A line break in the program path would split the crontab entry, so Validate refuses that too.
  task.Program = "/tmp/a\nrm -rf x";
  EXPECT_NE(testing::ErrorOf([&] { task.Validate(); }).find("holds a line break"),
            std::string::npos);
}

// Paths are outside input: whatever they hold, the crontab line runs exactly that program and
// writes exactly that record, as cron would run it.
TEST(ScheduledTask, CronLineRunsHostilePathsLiterally) {
  // Each folder name attacks one rule of the cron line: a blank, quotes, shell expansion, percent
  // signs mixed with backslashes, and command separators.
  const std::string folders[] = {"with blank", "it's \"quoted\"", "$HOME `touch pwned`",
                                 "100% \\% a\\", "semi;colon&& echo"};
  for (const std::string& folder : folders) {
    TempDir dir;
    const std::filesystem::path home = dir.Path() / folder;
    std::filesystem::create_directories(home);
    // The script name also holds a percent sign, which cron would take as the end of the command
    // unless it is escaped.
    const std::string script = (home / "run %d.sh").string();
    // The script writes ran.txt beside itself and exits with 3, so the test can check both that it
    // ran and that its status was passed on.
    WriteFileText(script, "#!/bin/sh\necho ran > \"$(dirname \"$0\")/ran.txt\"\nexit 3\n");
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);

    TScheduledTask task;
    task.Name = "hostile";
    task.Program = script;
    task.RunRecordFile = (home / "run %d.lastrun").string();
    task.Schedule = Schedule(TScheduleKind::Daily, 1, 0);
    const std::string line = TaskCronLine(task);
    ASSERT_EQ(line.find('\n'), std::string::npos);

    // The command is run the way cron would run it: CommandOf and AsCronRunsIt first, then /bin/sh
    // -c. The status 3 must come through the wrapper unchanged.
    const TProcessResult result = RunProcess({"/bin/sh", "-c", AsCronRunsIt(CommandOf(line))});
    EXPECT_EQ(result.ExitCode, 3) << folder << ": " << result.Errors;
    EXPECT_EQ(ReadFileText((home / "ran.txt").string()), "ran\n") << folder;
    // The cron line also writes the run record, which must hold the script's status and an end
    // time.
    const TRunRecord record = ReadRunRecord(task.RunRecordFile);
    EXPECT_EQ(record.ExitStatus, 3) << folder;
    EXPECT_FALSE(record.End.empty()) << folder;
    EXPECT_FALSE(std::filesystem::exists("pwned")) << folder;
  }
}

}  // namespace
}  // namespace ferrox
