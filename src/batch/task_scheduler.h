#pragma once

#include <ctime>
#include <string>
#include <vector>

#include "batch/scheduled_task.h"

namespace ferrox {

/// A task with what its run record and schedule say about it now, as the task list shows it.
struct TTaskState {
  TScheduledTask Task;
  TRunRecord LastRun;
  /// "yyyy-mm-dd hh:mm", or "Never".
  std::string NextRunTime;
  std::string Status;
};

/// The scheduled tasks of the current user, kept in the user's crontab through the crontab
/// command: each task one crontab line after a marker comment (TCrontabFile). Lines that are
/// not this program's are never changed. Every call reads the crontab afresh, so changes made
/// elsewhere are seen and kept.
class TTaskScheduler {
 public:
  /// crontabCommand is the program that reads ("-l") and replaces ("-") the user's crontab.
  explicit TTaskScheduler(std::string crontabCommand = "crontab");

  const std::string& CrontabCommand() const { return crontabCommand_; }

  /// The crontab's text; empty when the user has none yet. Throws ferrox::Error "Cannot read
  /// the crontab (...)" with what the command said when it fails.
  std::string ReadCrontab() const;
  /// Replaces the crontab; throws ferrox::Error "Cannot write the crontab (...)".
  void WriteCrontab(const std::string& text) const;

  std::vector<TScheduledTask> Tasks() const;
  /// The tasks with their run records, next run times and status at now.
  std::vector<TTaskState> TaskStates(std::time_t now) const;
  bool Exists(const std::string& name) const;
  /// Stores the task, replacing one of the same name. The task is validated first.
  void Save(const TScheduledTask& task) const;
  /// Removes the task; throws ferrox::Error when there is none of that name.
  void Delete(const std::string& name) const;
  /// Starts the task's command now, detached, as cron would (it writes the run record).
  void Run(const TScheduledTask& task) const;

  /// A new task for program (the running executable when empty), created by the current user,
  /// run daily, its run record beside the program.
  static TScheduledTask NewTask(const std::string& name, const std::string& program);
  /// The computer's host name, for the list's heading.
  static std::string HostName();
  /// The current user's login name.
  static std::string UserName();

 private:
  std::string crontabCommand_;
};

}  // namespace ferrox
