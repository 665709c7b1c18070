/*
 * Holds a crontab's lines as entries, each of which may be a task. A line that ParseTaskMarker
 * recognises is paired with the line after it as one task entry; every other line is kept
 * verbatim. Put and Remove edit entries in place by task name, and Text writes the entries back in
 * their original order.
 */
#include "batch/crontab_file.h"

#include <algorithm>
#include <sstream>

#include "platform/error.h"

namespace ferrox {
namespace {

/// The longest line cron installs; a longer one makes crontab refuse the whole file.
constexpr std::size_t kMaxCronLine = 1000;

}  // namespace

TCrontabFile::TCrontabFile(const std::string& text) {
  std::vector<std::string> lines;
  std::stringstream stream(text);
  std::string line;
  while (std::getline(stream, line)) lines.push_back(line);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::optional<TScheduledTask> task = ParseTaskMarker(lines[i]);
    // A marker on the last line has no cron line to pair with, so it is kept as an ordinary line
    // and its task is not listed.
    if (task && i + 1 < lines.size()) {
      entries_.push_back({lines[i], lines[i + 1], std::move(task)});
      ++i;
    } else {
      entries_.push_back({"", lines[i], std::nullopt});
    }
  }
}

std::vector<TScheduledTask> TCrontabFile::Tasks() const {
  std::vector<TScheduledTask> tasks;
  for (const Entry& entry : entries_) {
    if (entry.Task) tasks.push_back(*entry.Task);
  }
  return tasks;
}

std::vector<TCrontabFile::Entry>::iterator TCrontabFile::FindEntry(const std::string& name) {
  return std::find_if(entries_.begin(), entries_.end(), [&name](const Entry& entry) {
    return entry.Task && entry.Task->Name == name;
  });
}

std::optional<TScheduledTask> TCrontabFile::Find(const std::string& name) const {
  for (const Entry& entry : entries_) {
    if (entry.Task && entry.Task->Name == name) return entry.Task;
  }
  return std::nullopt;
}

void TCrontabFile::Put(const TScheduledTask& task) {
  Entry entry{TaskMarkerLine(task), TaskCronLine(task), task};
  // Only the cron line is checked against the limit, not the marker line written above it.
  if (entry.Line.size() > kMaxCronLine) {
    throw Error("The crontab line of task \"" + task.Name + "\" would be " +
                std::to_string(entry.Line.size()) + " characters long; cron takes at most " +
                std::to_string(kMaxCronLine) + ". Choose a program with a shorter path.");
  }
  auto existing = FindEntry(task.Name);
  // Replacing the entry where it stands keeps a rescheduled task at its place in the file; a new
  // task goes to the end.
  if (existing != entries_.end()) {
    *existing = std::move(entry);
  } else {
    entries_.push_back(std::move(entry));
  }
}

bool TCrontabFile::Remove(const std::string& name) {
  auto existing = FindEntry(name);
  if (existing == entries_.end()) return false;
  entries_.erase(existing);
  return true;
}

std::string TCrontabFile::Text() const {
  std::string text;
  for (const Entry& entry : entries_) {
    // Ordinary entries have an empty marker and emit just their line. Every line gets a trailing
    // newline, even when the parsed text lacked one.
    if (!entry.Marker.empty()) text += entry.Marker + "\n";
    text += entry.Line + "\n";
  }
  return text;
}

}  // namespace ferrox
