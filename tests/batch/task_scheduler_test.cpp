/*
 * Tests TTaskScheduler against the real crontab command, and TCrontabFile on plain text. The
 * RealCrontab fixture saves the user's crontab in SetUp and then restores or removes it in
 * TearDown, so the tests that write it leave it as they found it. Save, Exists, Delete and Tasks
 * must change only task entries, each a marker line followed by its cron line, while kForeignLines
 * stays as written. Other tests point the scheduler at scripts that act as failing crontab
 * commands, run a task detached and poll its run record, and check that TCrontabFile keeps
 * unparsed lines in their places.
 */
#include "batch/task_scheduler.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "batch/crontab_file.h"
#include "batch/process.h"
#include "support/test_env.h"

namespace ferrox {
namespace {

using testing::ErrorOf;
using testing::ReadFileText;
using testing::TempDir;
using testing::WriteFileText;

/// Lines of the user's own, which no task operation may change or move.
const std::string kForeignLines =
    "MAILTO=\"\"\n"
    "# my nightly backup\n"
    "17 3 * * * /usr/local/bin/backup --full  # keep\n"
    "# MysqlFerrox task: v=1 name=%ZZ kind=daily time=01:00\n"
    "@reboot echo hi\n";

// owner_all gives the owner read, write and execute rights, which is enough for the program to be
// started by its path.
std::string WriteScript(const TempDir& dir, const std::string& name, const std::string& body) {
  const std::string path = dir.File(name);
  WriteFileText(path, "#!/bin/sh\n" + body);
  std::filesystem::permissions(path, std::filesystem::perms::owner_all);
  return path;
}

// The run record sits beside the program, so two tasks that share a program also share one record
// path.
TScheduledTask DailyTask(const std::string& name, const std::string& program, int hour) {
  TScheduledTask task = TTaskScheduler::NewTask(name, program);
  task.RunRecordFile = program + ".lastrun";
  task.Schedule.Hour = hour;
  return task;
}

/// The user's real crontab (through the crontab command), saved before the test and put back
/// after it, also when the test fails.
class RealCrontab : public ::testing::Test {
 protected:
  // crontab -l fails when the user has no crontab. That is remembered so TearDown removes any
  // crontab the test made instead of writing back empty text.
  void SetUp() override {
    const TProcessResult saved = RunProcess({"crontab", "-l"});
    hadCrontab_ = saved.ExitCode == 0;
    saved_ = saved.Output;
  }
  void TearDown() override {
    if (hadCrontab_) {
      // With the argument "-", crontab reads the new table from standard input, here the saved
      // text.
      EXPECT_EQ(RunProcess({"crontab", "-"}, saved_).ExitCode, 0);
    } else {
      RunProcess({"crontab", "-r"});
    }
  }

  bool hadCrontab_ = false;
  std::string saved_;
  TempDir dir_;
};

TEST_F(RealCrontab, TasksAreWrittenChangedAndDeletedBesideForeignLines) {
  TTaskScheduler scheduler;
  // The test starts from the foreign lines alone, a damaged marker among them, and all of them
  // must survive every later write.
  scheduler.WriteCrontab(kForeignLines);
  const std::string program = WriteScript(dir_, "copy it's $1.sh", "exit 0\n");
  TScheduledTask first = DailyTask("Nightly \"copy\" 100%", program, 2);
  const TScheduledTask second = DailyTask("second", program, 4);

  // Saving first again after its time changes must replace its two lines in place rather than add
  // a second pair.
  scheduler.Save(first);
  scheduler.Save(second);
  first.Schedule.Hour = 5;
  first.Schedule.Minute = 15;
  scheduler.Save(first);
  EXPECT_TRUE(scheduler.Exists("second"));
  scheduler.Delete("second");

  const std::string crontab = scheduler.ReadCrontab();
  // Only first's marker and cron line remain, after the foreign lines, and its new time 05:15
  // appears in the fields as "15 5".
  EXPECT_EQ(crontab, kForeignLines + TaskMarkerLine(first) + "\n" + TaskCronLine(first) + "\n");
  EXPECT_NE(crontab.find("\n15 5 * * * /bin/sh -c "), std::string::npos);
  const auto tasks = scheduler.Tasks();
  ASSERT_EQ(tasks.size(), 1U);
  EXPECT_EQ(tasks[0].Name, first.Name);
  EXPECT_EQ(tasks[0].Program, program);
  EXPECT_EQ(tasks[0].Schedule.Describe(), "At 05:15 every day");
  EXPECT_FALSE(scheduler.Exists("second"));
  // Deleting a task that is not there raises an error instead of passing silently.
  EXPECT_EQ(ErrorOf([&] { scheduler.Delete("second"); }),
            "There is no scheduled task \"second\" in the crontab");
}

TEST_F(RealCrontab, NoCrontabIsAnEmptyList) {
  // With no crontab at all, reading gives empty text and an empty task list, not an error.
  RunProcess({"crontab", "-r"});
  TTaskScheduler scheduler;
  EXPECT_EQ(scheduler.ReadCrontab(), "");
  EXPECT_TRUE(scheduler.Tasks().empty());
}

TEST(TaskScheduler, CrontabThatCannotBeReadOrWrittenSaysWhy) {
  TempDir dir;
  // refuses fails on every call, readOnly lists an empty table but refuses to write, and missing
  // names a path that does not exist.
  const std::string refuses = WriteScript(
      dir, "refuses", "echo \"crontab: your UID isn't in the passwd file.\" >&2\nexit 1\n");
  const std::string readOnly = WriteScript(
      dir, "read-only",
      "[ \"$1\" = -l ] && exit 0\necho \"crontab: cannot write: Permission denied\" >&2\nexit 1\n");
  const std::string missing = dir.File("no-such-crontab");
  TScheduledTask task = DailyTask("t", "/bin/true", 1);
  task.RunRecordFile = dir.File("t.lastrun");

  // Each message names the command and its argument, then gives the command's error output or the
  // reason it could not be started.
  EXPECT_EQ(
      ErrorOf([&] { TTaskScheduler(refuses).Tasks(); }),
      "Cannot read the crontab (" + refuses + " -l): crontab: your UID isn't in the passwd file.");
  EXPECT_EQ(ErrorOf([&] { TTaskScheduler(missing).Tasks(); }),
            "Cannot read the crontab (" + missing + " -l): Cannot run \"" + missing +
                "\": No such file or directory");
  EXPECT_EQ(
      ErrorOf([&] { TTaskScheduler(readOnly).Save(task); }),
      "Cannot write the crontab (" + readOnly + " -): crontab: cannot write: Permission denied");
}

TEST(TaskScheduler, RunStartsTheTaskDetachedAndItsRecordTellsTheOutcome) {
  TempDir dir;
  const std::string program = WriteScript(dir, "slow job.sh", "sleep 1\nexit 4\n");
  TScheduledTask task = DailyTask("job", program, 1);
  const std::time_t now = std::time(nullptr);
  EXPECT_EQ(TaskStatus(task, ReadRunRecord(task.RunRecordFile), now), "Has not run");

  TTaskScheduler().Run(task);

  std::string status;
  // The status is polled every 20 ms for at most about 2 s until it reads Running. The script's
  // one-second sleep keeps it in that state long enough to be seen.
  for (int wait = 0; wait < 100 && status != "Running"; ++wait) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    status = TaskStatus(task, ReadRunRecord(task.RunRecordFile), now);
  }
  EXPECT_EQ(status, "Running");
  TRunRecord record;
  // The record is then polled every 50 ms for at most about 10 s until it holds an end time.
  for (int wait = 0; wait < 200 && record.End.empty(); ++wait) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    record = ReadRunRecord(task.RunRecordFile);
  }
  EXPECT_EQ(record.ExitStatus, 4);
  // The start time has the form yyyy-mm-dd hh:mm:ss, which is 19 characters.
  EXPECT_EQ(record.Start.size(), std::string("yyyy-mm-dd hh:mm:ss").size());
  // A finished run leaves the task Ready even though its exit status was 4.
  EXPECT_EQ(TaskStatus(task, record, now), "Ready");
}

TEST(TaskScheduler, UnparsedMarkerAndTaskLinesKeepTheirPlaces) {
  TScheduledTask task = DailyTask("mine", "/opt/run.sh", 3);
  // A head comment comes before the task's lines and the foreign lines with their damaged marker
  // come after them, so Put and Remove must keep the text on both sides.
  const std::string text =
      "# head\n" + TaskMarkerLine(task) + "\n" + TaskCronLine(task) + "\n" + kForeignLines;
  TCrontabFile crontab(text);
  EXPECT_EQ(crontab.Text(), text);
  task.Schedule.Minute = 7;
  crontab.Put(task);
  EXPECT_EQ(crontab.Text(),
            "# head\n" + TaskMarkerLine(task) + "\n" + TaskCronLine(task) + "\n" + kForeignLines);
  EXPECT_TRUE(crontab.Remove("mine"));
  EXPECT_EQ(crontab.Text(), "# head\n" + kForeignLines);
}

}  // namespace
}  // namespace ferrox
