/*
 * Keeps the scheduled tasks in the user's crontab by running the crontab command, with -l to read
 * the whole table and - to replace it from standard input. Each change reads the current text,
 * edits it through TCrontabFile and writes all of it back, so lines that are not tasks survive.
 * Status, next run and last run come from the run record files named in the tasks. Running a task
 * now starts its wrapper detached, so the run record is written as for a cron start.
 */
#include "batch/task_scheduler.h"

#include <pwd.h>
#include <unistd.h>

#include <utility>

#include "batch/batch_options.h"
#include "batch/crontab_file.h"
#include "batch/process.h"
#include "log/log.h"
#include "platform/error.h"

namespace ferrox {
namespace {

// Drops trailing line breaks and spaces only, so the command's message ends cleanly inside the
// sentence built around it.
std::string Trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
    text.pop_back();
  return text;
}

/// What the command said, for a message: its error output, else its exit code.
std::string Complaint(const TProcessResult& result) {
  // Example: empty error output and exit code 2 give "exit status 2".
  const std::string said = Trimmed(result.Errors);
  return said.empty() ? "exit status " + std::to_string(result.ExitCode) : said;
}

}  // namespace

TTaskScheduler::TTaskScheduler(std::string crontabCommand)
    : crontabCommand_(std::move(crontabCommand)) {}

std::string TTaskScheduler::ReadCrontab() const {
  const std::string what = "Cannot read the crontab (" + crontabCommand_ + " -l): ";
  TProcessResult result;
  try {
    // Failures to start and time-outs from RunProcess are thrown again with the command named, so
    // the message says which crontab could not be read.
    result = RunProcess({crontabCommand_, "-l"});
  } catch (const Error& error) {
    throw Error(what + error.what());
  }
  if (result.ExitCode == 0) return result.Output;
  // A user who never had a crontab has no tasks; crontab says so with exit status 1.
  if (result.ExitCode == 1 && result.Errors.find("no crontab for") != std::string::npos) return "";
  throw Error(what + Complaint(result));
}

void TTaskScheduler::WriteCrontab(const std::string& text) const {
  const std::string what = "Cannot write the crontab (" + crontabCommand_ + " -): ";
  TProcessResult result;
  try {
    // The new table goes in on standard input and replaces the old one as a whole.
    result = RunProcess({crontabCommand_, "-"}, text);
  } catch (const Error& error) {
    throw Error(what + error.what());
  }
  if (result.ExitCode != 0) throw Error(what + Complaint(result));
}

std::vector<TScheduledTask> TTaskScheduler::Tasks() const {
  return TCrontabFile(ReadCrontab()).Tasks();
}

// Each task costs one read of its run record; a schedule with no next time, such as start-up,
// shows "Never".
std::vector<TTaskState> TTaskScheduler::TaskStates(std::time_t now) const {
  std::vector<TTaskState> states;
  for (TScheduledTask& task : Tasks()) {
    TTaskState state;
    state.LastRun = ReadRunRecord(task.RunRecordFile);
    const std::optional<std::time_t> next = task.Schedule.NextRunTime(now);
    state.NextRunTime = next ? FormatLocalTime(*next) : "Never";
    state.Status = TaskStatus(task, state.LastRun, now);
    state.Task = std::move(task);
    states.push_back(std::move(state));
  }
  return states;
}

bool TTaskScheduler::Exists(const std::string& name) const {
  return TCrontabFile(ReadCrontab()).Find(name).has_value();
}

// Validates before touching the crontab, and Put can still throw on a line that is too long, so a
// failing task leaves the crontab unwritten.
void TTaskScheduler::Save(const TScheduledTask& task) const {
  task.Validate();
  TCrontabFile crontab(ReadCrontab());
  crontab.Put(task);
  WriteCrontab(crontab.Text());
  GetLogger("Global").Info("Scheduled task \"" + task.Name +
                           "\" saved: " + task.Schedule.Describe());
}

void TTaskScheduler::Delete(const std::string& name) const {
  TCrontabFile crontab(ReadCrontab());
  // A missing name throws before anything is written.
  if (!crontab.Remove(name))
    throw Error("There is no scheduled task \"" + name + "\" in the crontab");
  WriteCrontab(crontab.Text());
  GetLogger("Global").Info("Scheduled task \"" + name + "\" deleted");
}

// Validates as Save does, then starts the wrapper without waiting; the outcome shows only in the
// run record.
void TTaskScheduler::Run(const TScheduledTask& task) const {
  task.Validate();
  GetLogger("Global").Info("Scheduled task \"" + task.Name + "\" started now");
  StartDetached(TaskRunArguments(task));
}

// Defaults to daily at 00:00 with Monday already set in WeekDays, so switching to weekly starts
// with a day chosen; an empty program means this executable.
TScheduledTask TTaskScheduler::NewTask(const std::string& name, const std::string& program) {
  TScheduledTask task;
  task.Name = name;
  task.Program = program.empty() ? TBatchOptions::GetExeName() : program;
  task.Creator = UserName();
  task.Schedule.Kind = TScheduleKind::Daily;
  task.Schedule.WeekDays = 1U << 1;
  return task;
}

std::string TTaskScheduler::HostName() {
  char name[256] = {};
  // The zeroed buffer and the size minus 1 keep a terminating zero even when the name fills the
  // buffer.
  if (::gethostname(name, sizeof name - 1) != 0) return "localhost";
  return name;
}

std::string TTaskScheduler::UserName() {
  // Falls back to the numeric user id when there is no passwd entry.
  if (const passwd* entry = ::getpwuid(::getuid())) return entry->pw_name;
  return std::to_string(::getuid());
}

}  // namespace ferrox
