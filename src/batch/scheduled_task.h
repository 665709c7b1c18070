#pragma once

#include <ctime>
#include <optional>
#include <string>
#include <vector>

namespace ferrox {

/// When a task runs. cron can start a task at a time of day (once, daily, weekly, monthly) or
/// when the computer starts; the events it cannot see are listed so the window can offer them
/// disabled.
enum class TScheduleKind {
  Once,
  Daily,
  Weekly,
  Monthly,
  AtStartup,
  WhenIdle,
  AtLogon,
  OnLock,
  OnUnlock
};

/// The kinds in the order the window offers them.
const std::vector<TScheduleKind>& AllScheduleKinds();
/// "Once", "Daily", ..., "At system start-up", "When idle", ...
std::string ScheduleKindCaption(TScheduleKind kind);
/// Whether a crontab line can express the kind.
bool CronCanExpress(TScheduleKind kind);

/// A schedule: its kind and the details that kind uses.
struct TTaskSchedule {
  TScheduleKind Kind = TScheduleKind::Daily;
  int Hour = 0;
  int Minute = 0;
  /// The day of a "Once" schedule, "yyyy-mm-dd".
  std::string Date;
  /// Days of a weekly schedule: bit 0 Sunday ... bit 6 Saturday.
  unsigned WeekDays = 0;
  /// Day of a monthly schedule, 1..31; months without that day are skipped, as cron does.
  int DayOfMonth = 1;

  /// Throws ferrox::Error naming the detail that is out of range or missing.
  void Validate() const;
  /// The schedule in words: "At 02:30 every day", "At 02:30 every Mon, Fri", ...
  std::string Describe() const;
  /// The first time after now at which the schedule starts the task; none for a start-up
  /// schedule or a single run already past.
  std::optional<std::time_t> NextRunTime(std::time_t now) const;
  /// The five time fields of the crontab line, or "@reboot".
  std::string CronFields() const;
};

/// One scheduled task: a program (normally a batch script) run by the user's crontab. The run
/// record, a small key=value file written by the task's command line, says when it last ran
/// and how it ended.
struct TScheduledTask {
  std::string Name;
  std::string Program;
  std::string Creator;
  std::string RunRecordFile;
  TTaskSchedule Schedule;

  /// Name, program and schedule must be usable in a crontab line; throws ferrox::Error saying
  /// what is wrong.
  void Validate() const;
  /// A name must be given and hold no line break or other control character; throws
  /// ferrox::Error saying what is wrong.
  static void ValidateName(const std::string& name);
};

/// The comment line that marks a crontab line as this program's and keeps the task's settings:
/// "# MysqlFerrox task:" followed by key=value pairs whose values are percent-encoded, so no
/// name or path can end the comment or add a line.
std::string TaskMarkerLine(const TScheduledTask& task);
/// The task a marker line describes; none when the line is no marker of ours or is damaged.
std::optional<TScheduledTask> ParseTaskMarker(const std::string& line);

/// The crontab line that runs the task: the time fields and a command line in which every
/// path is quoted for the shell and every "%" escaped for cron.
std::string TaskCronLine(const TScheduledTask& task);

/// The program and arguments that run the task now, as its crontab line would (without the
/// date check of a single run): a shell that writes the run record around the program.
std::vector<std::string> TaskRunArguments(const TScheduledTask& task);

/// Where a task's run record goes: beside the batch script ("<script>.lastrun") when that
/// folder can be written, else in the program's folder "MysqlFerrox/tasks" of the user.
std::string DefaultRunRecordFile(const std::string& program, const std::string& taskName);

/// What the last run record says.
struct TRunRecord {
  bool Exists = false;
  std::string Start;
  std::string End;
  std::optional<int> ExitStatus;
};

/// Reads a run record; one that is missing or unreadable has not been written yet.
TRunRecord ReadRunRecord(const std::string& path);

/// "Running", "No more runs", "Has not run" or "Ready".
std::string TaskStatus(const TScheduledTask& task, const TRunRecord& record, std::time_t now);

/// A local time as "yyyy-mm-dd hh:mm".
std::string FormatLocalTime(std::time_t time);

/// value enclosed in single quotes for a POSIX shell ("'" written as '\''): the shell takes
/// every character literally.
std::string ShellSingleQuote(const std::string& value);

}  // namespace ferrox
