/*
 * Implements the two appenders. The file appender opens its file, appends one line and closes it
 * again. The memory appender keeps time-stamped lines under a mutex along with a running byte
 * count, and from time to time cuts its oldest text so the joined text fits the maximum, with a
 * cut mark in front. The base destructor makes each logger it is attached to forget it.
 */
#include "log/log_appender.h"

#include <cerrno>
#include <cstdio>
#include <system_error>

#include "platform/error.h"

namespace ferrox {
namespace {

constexpr std::size_t kLinesBetweenSizeChecks = 1000;
constexpr char kCutMark[] = "......";
constexpr std::size_t kCutMarkSize = sizeof(kCutMark) - 1;

[[noreturn]] void ThrowFileError(const std::string& fileName, int errorNumber) {
  throw Error("Cannot write log file \"" + fileName +
              "\": " + std::generic_category().message(errorNumber));
}

// Bytes of the form 10xxxxxx continue a multi-byte UTF-8 character.
bool IsUtf8Continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Splits at CR LF, LF or CR; a break at the very end starts no further line.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  const std::size_t size = text.size();
  for (std::size_t i = 0; i < size; ++i) {
    const char c = text[i];
    if (c != '\r' && c != '\n') continue;
    lines.emplace_back(text, start, i - start);
    // CR LF counts as one break: "a\r\nb\n" gives "a" and "b", while "a\r\rb" gives "a", "" and
    // "b".
    if (c == '\r' && i + 1 < size && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (start < size) lines.emplace_back(text, start);
  return lines;
}

}  // namespace

TLogAppender::~TLogAppender() {
  for (TLogger* logger : loggers_) logger->Forget(this);
}

TFileLogAppender::TFileLogAppender(std::string fileName) : fileName_(std::move(fileName)) {}

void TFileLogAppender::Append(const std::string& line) {
  if (fileName_.empty()) return;
  const std::string text = "[" + FormatLogTimeNow() + "] " + line + "\r\n";
  std::FILE* file = std::fopen(fileName_.c_str(), "ab");
  if (!file) ThrowFileError(fileName_, errno);
  const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  // errno is saved before fclose, which may overwrite it; the file is closed even when the write
  // failed.
  const int writeError = errno;
  const bool closed = std::fclose(file) == 0;
  if (!written) ThrowFileError(fileName_, writeError);
  if (!closed) ThrowFileError(fileName_, errno);
}

TMemoryLogAppender::TMemoryLogAppender(std::size_t maxSize) : maxSize_(maxSize) {}

std::string TMemoryLogAppender::GetText() const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::string text;
  if (lines_.empty()) return text;
  text.reserve(lineBytes_ + 2 * (lines_.size() - 1));
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    if (i > 0) text += "\r\n";
    text += lines_[i];
  }
  return text;
}

bool TMemoryLogAppender::IsEmpty() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return lines_.empty();
}

void TMemoryLogAppender::Clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  lines_.clear();
  lineBytes_ = 0;
  linesSinceCheck_ = 0;
}

void TMemoryLogAppender::Append(const std::string& line) {
  // The stamp is made before locking, so that formatting the time does not hold up other threads.
  std::string stamped = FormatLogTimeNow();
  stamped += '\t';
  stamped += line;
  std::lock_guard<std::mutex> lock(mutex_);
  lineBytes_ += stamped.size();
  lines_.push_back(std::move(stamped));
  if (maxSize_ == 0) return;
  // Measuring the whole text costs time, so it is done only once per batch of lines.
  if (linesSinceCheck_ < kLinesBetweenSizeChecks) {
    ++linesSinceCheck_;
    return;
  }
  linesSinceCheck_ = 0;
  TrimToMaxSize();
}

void TMemoryLogAppender::TrimToMaxSize() {
  const std::size_t count = lines_.size();
  const std::size_t textSize = lineBytes_ + 2 * (count - 1);
  if (textSize <= maxSize_) return;
  // keep plus the six-byte mark fits the maximum; with a maximum of six or less, only the mark
  // remains.
  const std::size_t keep = maxSize_ > kCutMarkSize ? maxSize_ - kCutMarkSize : 0;

  // Find the first line reaching into the kept tail, so only the tail is ever copied.
  std::size_t first = count;
  std::size_t tailSize = 0;  // size of lines [first, count) joined with CR LF
  while (first > 0 && tailSize < keep) {
    --first;
    // With maximum 20 (keep 14) and two 10-byte lines, the text is 22 bytes; the loop stops at
    // first = 0 with tailSize 22, so skip = 8 and the result is "......" + "aa\r\n" + the second
    // line, 20 bytes.
    tailSize += lines_[first].size() + (first + 1 < count ? 2 : 0);
  }
  std::string text(kCutMark);
  text.reserve(kCutMarkSize + keep);
  if (keep > 0) {
    std::string firstPiece = lines_[first];
    if (first + 1 < count) firstPiece += "\r\n";
    std::size_t skip = tailSize - keep;
    // Never start the kept text in the middle of a UTF-8 character.
    while (skip < firstPiece.size() && IsUtf8Continuation(firstPiece[skip])) ++skip;
    text.append(firstPiece, skip);
    for (std::size_t i = first + 1; i < count; ++i) {
      text += lines_[i];
      if (i + 1 < count) text += "\r\n";
    }
  }
  // Splitting again makes the mark and the first kept piece into one line, and the byte count is
  // then recomputed from the kept lines.
  lines_ = SplitLines(text);
  lineBytes_ = 0;
  for (const std::string& kept : lines_) lineBytes_ += kept.size();
}

}  // namespace ferrox
