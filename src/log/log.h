#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace ferrox {

/// Severity of a log line; an appender keeps lines whose level reaches its threshold.
enum class TLogLevel : std::uint8_t { Debug = 0, Info = 1, Warn = 2, Error = 3, Fatal = 4 };

/// The word each line of that level starts with, followed by a TAB ("[debug]\t", ...).
std::string LevelPrefix(TLogLevel level);

/// Local time as "yyyy-mm-dd hh:mm:ss:zzz" (zzz = milliseconds), the stamp of every log line.
std::string FormatLogTime(std::chrono::system_clock::time_point when);

/// FormatLogTime of the current time.
std::string FormatLogTimeNow();

class TLogAppender;

/// A named logger: hands each line to its appenders (not owned) in the order they were added.
class TLogger {
 public:
  explicit TLogger(std::string name);
  ~TLogger();
  TLogger(const TLogger&) = delete;
  TLogger& operator=(const TLogger&) = delete;

  const std::string& Name() const { return name_; }

  /// Attaches an appender; the caller keeps ownership. Adding the same appender twice is ignored.
  void AddAppender(TLogAppender* appender);
  /// Detaches an appender; an appender also detaches itself when it is destroyed.
  void RemoveAppender(TLogAppender* appender);

  /// Sends prefix + text to every appender whose threshold the level reaches. A failing
  /// appender (an unwritable file) makes the call throw Error.
  void Log(TLogLevel level, const std::string& text);
  void Debug(const std::string& text) { Log(TLogLevel::Debug, text); }
  void Info(const std::string& text) { Log(TLogLevel::Info, text); }
  void Error(const std::string& text) { Log(TLogLevel::Error, text); }

  /// True when some appender would take a line of this level, so hot paths can skip
  /// building texts nobody keeps.
  bool IsEnabled(TLogLevel level) const;

 private:
  friend class TLogAppender;
  // Called by an appender being destroyed: forget it without calling back.
  void Forget(TLogAppender* appender);

  std::string name_;
  std::vector<TLogAppender*> appenders_;
};

/// Registry of loggers by name (compared without regard to case); loggers live until program end.
class TLog {
 public:
  /// The logger of that name, created and registered on first request.
  static TLogger& GetLogger(const std::string& name = "Global");
};

/// Shortcut for TLog::GetLogger.
inline TLogger& GetLogger(const std::string& name = "Global") { return TLog::GetLogger(name); }

}  // namespace ferrox
