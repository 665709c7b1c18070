#pragma once

#include <optional>
#include <string>
#include <vector>

#include "batch/scheduled_task.h"

namespace ferrox {

/// A crontab's text as lines, with this program's tasks picked out: a task is a marker comment
/// (TaskMarkerLine) and the line right after it. Every other line is kept exactly as it was,
/// in its place, whatever it holds.
class TCrontabFile {
 public:
  explicit TCrontabFile(const std::string& text = "");

  /// The tasks in the order they stand.
  std::vector<TScheduledTask> Tasks() const;
  std::optional<TScheduledTask> Find(const std::string& name) const;
  /// Replaces the task of the same name where it stands, or appends it at the end. Throws
  /// ferrox::Error when its line would be longer than cron takes.
  void Put(const TScheduledTask& task);
  /// Removes the task's two lines; false when there is no task of that name.
  bool Remove(const std::string& name);
  /// The whole text, every line ended by a line break (cron ignores a last line without one).
  std::string Text() const;

 private:
  struct Entry {
    std::string Marker;  ///< empty for a line that is not ours
    std::string Line;
    std::optional<TScheduledTask> Task;
  };
  std::vector<Entry>::iterator FindEntry(const std::string& name);

  std::vector<Entry> entries_;
};

}  // namespace ferrox
