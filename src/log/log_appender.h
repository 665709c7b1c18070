#pragma once

#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

#include "log/log.h"

namespace ferrox {

/// Receives the lines of the loggers it is attached to whose level reaches its threshold.
/// Whoever creates an appender owns it; on destruction it detaches itself from every logger.
class TLogAppender {
 public:
  TLogAppender() = default;
  virtual ~TLogAppender();
  TLogAppender(const TLogAppender&) = delete;
  TLogAppender& operator=(const TLogAppender&) = delete;

  TLogLevel Threshold() const { return threshold_; }
  void SetThreshold(TLogLevel level) { threshold_ = level; }
  void SetThresholdDebug() { threshold_ = TLogLevel::Debug; }
  void SetThresholdInfo() { threshold_ = TLogLevel::Info; }
  void SetThresholdError() { threshold_ = TLogLevel::Error; }

  /// Keeps one line (level prefix + text).
  virtual void Append(const std::string& line) = 0;

 private:
  friend class TLogger;
  TLogLevel threshold_ = TLogLevel::Debug;
  std::vector<TLogger*> loggers_;  // where this appender is attached, to detach on destruction
};

/// Appends "[" + time + "] " + line + CR LF to a file, opening and closing it for every line so
/// the file is complete whenever the program stops. An empty file name writes nothing.
class TFileLogAppender : public TLogAppender {
 public:
  explicit TFileLogAppender(std::string fileName);

  const std::string& FileName() const { return fileName_; }

  /// Throws Error with the system's message and the file name when the file cannot be written.
  void Append(const std::string& line) override;

 private:
  std::string fileName_;
};

/// Keeps time-stamped lines in memory for the log viewer and the exception report. With a
/// maximum size (in bytes, 0 = none) it drops its oldest text, checking only every 1000 lines.
/// GetText, Clear, IsEmpty and Append may be called from any thread (the window reads the log
/// while a copy writes to it); Lines is for the thread that writes.
class TMemoryLogAppender : public TLogAppender {
 public:
  explicit TMemoryLogAppender(std::size_t maxSize = 0);

  /// All lines joined with CR LF.
  std::string GetText() const;
  void Clear();
  const std::vector<std::string>& Lines() const { return lines_; }
  bool IsEmpty() const;
  std::size_t MaxSize() const { return maxSize_; }

  void Append(const std::string& line) override;

 private:
  void TrimToMaxSize();

  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
  std::size_t maxSize_;
  std::size_t linesSinceCheck_ = 0;
  std::size_t lineBytes_ = 0;  // sum of the lines' sizes, without separators
};

}  // namespace ferrox
