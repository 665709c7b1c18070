/*
 * Reads whole files and replaces them so that a crash leaves either the old or the new contents.
 * ReadWholeFile reads the file in 64 KiB chunks, retries interrupted reads, and reports a missing
 * file as no value. WriteFileAtomically follows a symbolic link and creates a uniquely named
 * temporary file beside the target. It copies the target's mode onto it, writes every byte, then
 * syncs, closes and renames it over the target. A TTempFile guard closes the descriptor and
 * removes the temporary on any throw; only Release, called after the rename, stops the removal.
 */
#include "platform/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "platform/error.h"

namespace ferrox {
namespace {

std::string SystemMessage(int error) { return std::strerror(error); }

[[noreturn]] void ThrowFileError(const char* action, const std::string& path, int error) {
  throw Error(std::string("Cannot ") + action + " file \"" + path + "\": " + SystemMessage(error));
}

// Closes a descriptor and, unless released, removes the temporary file it was writing.
class TTempFile {
 public:
  TTempFile(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  // The destructor also runs when an exception leaves WriteFileAtomically, closing a descriptor
  // that is still open and unlinking the temporary unless it was released.
  ~TTempFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!path_.empty()) ::unlink(path_.c_str());
  }
  TTempFile(const TTempFile&) = delete;
  TTempFile& operator=(const TTempFile&) = delete;
  int Fd() const { return fd_; }
  int Close() {
    int result = ::close(fd_);
    // fd_ is cleared even when close fails, so the destructor never closes the descriptor a second
    // time.
    fd_ = -1;
    return result;
  }
  void Release() { path_.clear(); }

 private:
  int fd_;
  std::string path_;
};

// A symbolic link is followed, so the file it names is replaced and the link stays.
std::string ResolveTarget(const std::string& path) {
  std::error_code error;
  // A path that is not a link, or whose status cannot be read, is used unchanged.
  if (!std::filesystem::is_symlink(path, error)) return path;
  auto target = std::filesystem::weakly_canonical(path, error);
  // If resolving fails, the link path itself is used, and the rename then replaces the link.
  return error ? path : target.string();
}

}  // namespace

std::optional<std::string> ReadWholeFile(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    // ENOENT and ENOTDIR mean the file or a folder on its path is missing; other errors, such as
    // EACCES, throw.
    if (errno == ENOENT || errno == ENOTDIR) return std::nullopt;
    ThrowFileError("read", path, errno);
  }
  std::string text;
  struct stat info {};
  // The reserved size is only a hint: a file that reports size 0 is still read until read returns
  // 0.
  if (::fstat(fd, &info) == 0 && info.st_size > 0) text.reserve(static_cast<size_t>(info.st_size));
  char buffer[65536];
  for (;;) {
    ssize_t count = ::read(fd, buffer, sizeof buffer);
    if (count < 0) {
      if (errno == EINTR) continue;
      // errno is saved before close, which may overwrite it.
      int error = errno;
      ::close(fd);
      ThrowFileError("read", path, error);
    }
    if (count == 0) break;
    text.append(buffer, static_cast<size_t>(count));
  }
  ::close(fd);
  return text;
}

void WriteFileAtomically(const std::string& path, const std::string& contents) {
  // The atomic counter gives each call in the process a distinct suffix even across threads, and
  // the pid separates processes.
  static std::atomic<unsigned> counter{0};
  const std::string target = ResolveTarget(path);
  struct stat existing {};
  // The target's mode is read now so that the temporary file can take it; if the target is
  // missing, the file is new.
  const bool exists = ::stat(target.c_str(), &existing) == 0;

  // The temporary name is unique per process and call; O_EXCL guards against leftovers. A new
  // file gets the usual 0666 less the umask, as any program creating it would give it.
  int fd = -1;
  std::string tempPath;
  for (int attempt = 0; fd < 0; ++attempt) {
    tempPath = target + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
    fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    // A name collision (EEXIST) retries with the next counter value, up to 102 tries. Other errors
    // throw, naming the caller's path rather than the temporary's.
    if (fd < 0 && (errno != EEXIST || attempt > 100)) ThrowFileError("write", path, errno);
  }
  TTempFile temp(fd, tempPath);
  // The mask keeps the permission, setuid, setgid and sticky bits and drops the file-type bits; a
  // failure here is ignored.
  if (exists) (void)::fchmod(fd, existing.st_mode & 07777);

  const char* data = contents.data();
  size_t left = contents.size();
  while (left > 0) {
    // write may accept fewer bytes than asked, so the loop advances by what was written.
    ssize_t count = ::write(fd, data, left);
    if (count < 0) {
      if (errno == EINTR) continue;
      ThrowFileError("write", path, errno);
    }
    data += count;
    left -= static_cast<size_t>(count);
  }
  // The data reaches the disk before the rename makes the name point at it.
  if (::fsync(fd) != 0) ThrowFileError("write", path, errno);
  if (temp.Close() != 0) ThrowFileError("write", path, errno);
  // The temporary sits in the same folder, so the rename stays within one file system and replaces
  // the target in a single step.
  if (::rename(tempPath.c_str(), target.c_str()) != 0) ThrowFileError("write", path, errno);
  // After the rename the temporary name no longer exists, so the destructor must not unlink it.
  temp.Release();
}

}  // namespace ferrox
