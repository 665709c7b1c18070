#include "batch/batch_options.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <system_error>
#include <utility>

#include "log/log.h"
#include "logon/db_logon_option.h"
#include "platform/error.h"
#include "platform/file_io.h"
#include "platform/ini_file.h"

namespace ferrox {
namespace {

const std::string kPasswordMarker = "password=\"";

/// The position just past the double quote that closes a quoted value starting at from, or
/// npos when the value is never closed. A backslash escapes the character after it.
std::size_t SkipQuotedValue(const std::string& text, std::size_t from) {
  for (std::size_t i = from; i < text.size(); ++i) {
    if (text[i] == '\\') {
      ++i;
    } else if (text[i] == '"') {
      return i + 1;
    }
  }
  return std::string::npos;
}

/// Where the first password marker stands outside any quoted value; npos when there is none.
/// A user name or server that happens to hold the marker text is inside quotes and ignored.
std::size_t FindPasswordMarker(const std::string& text) {
  for (std::size_t i = 0; i < text.size();) {
    if (text.compare(i, kPasswordMarker.size(), kPasswordMarker) == 0) return i;
    if (text[i] == '"') {
      i = SkipQuotedValue(text, i + 1);
      if (i == std::string::npos) return std::string::npos;
    } else {
      ++i;
    }
  }
  return std::string::npos;
}

[[noreturn]] void ThrowFileError(const std::string& action, const std::string& path, int error) {
  throw Error("Cannot " + action + " \"" + path + "\": " + std::strerror(error));
}

/// Leaves only the owner able to read the session file, since its logon sections hold
/// passwords the program itself can decipher. A missing file is created empty with mode 0600
/// first, so the password is never on disk readable by others, even for a moment.
void MakeOwnerOnly(const std::string& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd >= 0) {
    ::close(fd);
    return;
  }
  if (errno != EEXIST) ThrowFileError("write", path, errno);
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) ThrowFileError("write", path, errno);
  if ((info.st_mode & 077) != 0 && ::chmod(path.c_str(), info.st_mode & 07700) != 0) {
    ThrowFileError("write", path, errno);
  }
}

}  // namespace

std::string ChangeFileExt(const std::string& fileName, const std::string& ext) {
  std::filesystem::path path(fileName);
  path.replace_extension(ext);
  return path.string();
}

std::string ShellDoubleQuote(const std::string& value) {
  std::string quoted = "\"";
  for (char c : value) {
    if (c == '\\' || c == '"' || c == '$' || c == '`') quoted += '\\';
    quoted += c;
  }
  return quoted + "\"";
}

namespace {

/// The shell word that starts at text[at]: a double-quoted one with its backslash escapes
/// undone, or a bare one up to the next blank.
std::string ShellWordAt(const std::string& text, std::size_t at) {
  std::string word;
  if (at < text.size() && text[at] == '"') {
    for (std::size_t i = at + 1; i < text.size() && text[i] != '"'; ++i) {
      if (text[i] == '\\' && i + 1 < text.size()) ++i;
      word += text[i];
    }
    return word;
  }
  const std::size_t end = text.find_first_of(" \t\r\n", at);
  return text.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

}  // namespace

std::string ScriptReportFile(const std::string& scriptFile) {
  // A script is small text; anything else (the program itself scheduled directly) is not read.
  constexpr std::uintmax_t kMaxScriptSize = 64 * 1024;
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(scriptFile, error);
  if (error || size > kMaxScriptSize) return "";
  std::optional<std::string> text;
  try {
    text = ReadWholeFile(scriptFile);
  } catch (const std::exception&) {
    return "";
  }
  if (!text || text->rfind("#!", 0) != 0) return "";
  for (std::size_t at = text->find("report="); at != std::string::npos;
       at = text->find("report=", at + 1)) {
    // Only the parameter itself, not a name that ends in it.
    if (at > 0 && (*text)[at - 1] != ' ' && (*text)[at - 1] != '\t') continue;
    return ShellWordAt(*text, at + std::string("report=").size());
  }
  return "";
}

TBatchOptions::TBatchOptions(std::string exeName) : ExeName(std::move(exeName)) {}

TBatchOptions::~TBatchOptions() = default;

bool TBatchOptions::Validate() {
  const std::pair<const std::string*, const char*> required[] = {
      {&SessionFile, "Please enter sessoin file name."},
      {&LogFile, "Please enter log file name."},
      {&BatchFile, "Please enter batch file name."},
  };
  for (const auto& [field, message] : required) {
    if (field->empty()) {
      ErrorMessage = message;
      return false;
    }
  }
  return true;
}

std::string TBatchOptions::GetExeName() {
  std::error_code error;
  const std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) throw Error("Cannot find the program's own path: " + error.message());
  return path.string();
}

void TBatchOptions::AssignSessionFile(const std::string& sessionFile) {
  SessionFile = sessionFile;
  LogFile = ChangeFileExt(sessionFile, ".log");
  ReportFile = ChangeFileExt(LogFile, ".json");
  BatchFile = ChangeFileExt(sessionFile, kBatchFileExt);
}

std::string TBatchOptions::GetCommandLine() const {
  return ShellDoubleQuote(ExeName) + "  " + SessionParamName + "=" + ShellDoubleQuote(SessionFile) +
         " logfile=" + ShellDoubleQuote(LogFile) +
         (ReportFile.empty() ? "" : " report=" + ShellDoubleQuote(ReportFile));
}

std::string TBatchOptions::GetBatchFileText() const {
  return "#!/bin/sh\n" + GetCommandLine() + "\n";
}

TBatchFileOutcome TBatchOptions::Confirm() {
  if (!Validate()) return {false, ErrorMessage};
  CreateBatchFile();
  return {true, "File " + BatchFile + " Created."};
}

void TBatchOptions::WriteBatchFile() const {
  WriteFileAtomically(BatchFile, GetBatchFileText());
  if (::chmod(BatchFile.c_str(), 0755) != 0) ThrowFileError("write", BatchFile, errno);
}

TLogonBatchOptions::TLogonBatchOptions(TDBLogonOption* sourceOptions, TDBLogonOption* targetOptions,
                                       std::string exeName)
    : TBatchOptions(std::move(exeName)),
      sourceOptions_(sourceOptions),
      targetOptions_(targetOptions) {}

bool TLogonBatchOptions::Validate() {
  for (TDBLogonOption* options : {sourceOptions_, targetOptions_}) {
    if (options != nullptr && !options->Validate()) {
      ErrorMessage = options->ErrorMessage;
      return false;
    }
  }
  return TBatchOptions::Validate();
}

void TLogonBatchOptions::CreateBatchFile() {
  GetLogger("Global").Debug("TLogonBatchOptions.CreateBatchFile " + BatchFile);
  const std::pair<TDBLogonOption*, const char*> sides[] = {{sourceOptions_, "SourceDB"},
                                                           {targetOptions_, "TargetDB"}};
  for (const auto& [options, section] : sides) {
    if (options == nullptr) continue;
    MakeOwnerOnly(SessionFile);
    // A clean section: keys of an earlier logon (an SSH password, say) must not stay behind.
    TIniFile(SessionFile).EraseSection(section);
    options->SaveToIni(SessionFile, section);
  }
  WriteBatchFile();
}

std::string TLogonBatchOptions::GetSourceKind() const {
  return sourceOptions_ != nullptr ? sourceOptions_->GetKind() : "";
}

std::string TLogonBatchOptions::GetTargetKind() const {
  return targetOptions_ != nullptr ? targetOptions_->GetKind() : "";
}

std::string TLogonBatchOptions::GetSourceParams() const {
  return sourceOptions_ != nullptr ? MaskPassword(sourceOptions_->GetCmdLineParams()) : "";
}

std::string TLogonBatchOptions::GetTargetParams() const {
  return targetOptions_ != nullptr ? MaskPassword(targetOptions_->GetCmdLineParams()) : "";
}

std::string TLogonBatchOptions::GetSourceTitle() const {
  const std::string kind = GetSourceKind();
  return kind.empty() ? "" : kind + " (Source DB)";
}

std::string TLogonBatchOptions::GetTargetTitle() const {
  const std::string kind = GetTargetKind();
  return kind.empty() ? "" : kind + " (Target DB)";
}

std::string TLogonBatchOptions::MaskPassword(const std::string& text) {
  const std::size_t marker = FindPasswordMarker(text);
  if (marker == std::string::npos) return text;
  const std::size_t valueStart = marker + kPasswordMarker.size();
  const std::size_t valueEnd = SkipQuotedValue(text, valueStart);
  std::string masked = text.substr(0, valueStart) + "******\"";
  if (valueEnd != std::string::npos) masked += text.substr(valueEnd);
  return masked;
}

}  // namespace ferrox
