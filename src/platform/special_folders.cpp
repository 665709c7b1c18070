/*
 * Finds the user's configuration and documents folders from XDG environment variables, the home
 * folder and the user-dirs.dirs file, and creates named subfolders under them. AppDataRoot and
 * DocumentsFolder return paths without a trailing slash. CreatedFolder appends the name and a
 * slash and goes through ForceDirectories, which throws ferrox::Error when the folder cannot be
 * made. DocumentsFolder looks for user-dirs.dirs under AppDataRoot, so XDG_CONFIG_HOME also moves
 * where that file is read from.
 */
#include "platform/special_folders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string_view>

#include "platform/error.h"

namespace ferrox {
namespace {

// A lone "/" is kept so the root stays a path; "/home/u//" becomes "/home/u".
std::string WithoutTrailingSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// An empty variable counts as unset, so HOME= falls through to the password database.
std::optional<std::string> NonEmptyEnv(const char* name) {
  const char* value = std::getenv(name);
  if (!value || !*value) return std::nullopt;
  return std::string(value);
}

std::string HomeFolder() {
  if (auto home = NonEmptyEnv("HOME")) return WithoutTrailingSlashes(*home);
  // The password entry's folder is returned as it stands, without trailing slashes removed.
  if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_dir) return entry->pw_dir;
  return "/";
}

// Reads XDG_DOCUMENTS_DIR="..." from user-dirs.dirs: a shell fragment whose values are either
// absolute or start with $HOME; the last assignment wins, as it would in the shell.
std::optional<std::string> DocumentsFromUserDirs(const std::string& home) {
  std::ifstream in(AppDataRoot() + "/user-dirs.dirs");
  if (!in) return std::nullopt;
  static constexpr std::string_view kName = "XDG_DOCUMENTS_DIR=";
  std::optional<std::string> result;
  std::string line;
  while (std::getline(in, line)) {
    std::string_view text(line);
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == '\r' || text.back() == ' ' || text.back() == '\t')) {
      text.remove_suffix(1);
    }
    if (text.substr(0, kName.size()) != kName) continue;
    text.remove_prefix(kName.size());
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"') {
      text = text.substr(1, text.size() - 2);
    }
    std::string value;
    // $HOME must be followed by the end or a slash: "$HOME/Docs" with home "/home/u" gives
    // "/home/u/Docs", while "$HOMEX/Docs" is skipped.
    if (text.substr(0, 5) == "$HOME" && (text.size() == 5 || text[5] == '/')) {
      value = home + std::string(text.substr(5));
    } else if (!text.empty() && text.front() == '/') {
      value = std::string(text);
    } else {
      // Relative values and other shell forms are not expanded; the line is ignored and an earlier
      // match stays the result.
      continue;
    }
    result = WithoutTrailingSlashes(value);
  }
  return result;
}

std::string CreatedFolder(const std::string& root, const std::string& name) {
  std::string path = root + "/" + name + "/";
  ForceDirectories(path);
  return path;
}

}  // namespace

std::string AppDataRoot() {
  if (auto config = NonEmptyEnv("XDG_CONFIG_HOME"); config && config->front() == '/') {
    return WithoutTrailingSlashes(*config);
  }
  return HomeFolder() + "/.config";
}

std::string DocumentsFolder() {
  if (auto documents = NonEmptyEnv("XDG_DOCUMENTS_DIR")) return WithoutTrailingSlashes(*documents);
  std::string home = HomeFolder();
  if (auto documents = DocumentsFromUserDirs(home)) return *documents;
  return home + "/Documents";
}

std::string GetAppDataFolder(const std::string& name) { return CreatedFolder(AppDataRoot(), name); }

std::string GetDocumentsSubFolder(const std::string& name) {
  return CreatedFolder(DocumentsFolder(), name);
}

void ForceDirectories(const std::string& path) {
  std::error_code error;
  std::filesystem::create_directories(path, error);
  // is_directory catches a path that exists but is not a folder, reusing the same error code.
  if (error || !std::filesystem::is_directory(path, error)) {
    throw Error("Cannot create \"" + path + "\"");
  }
}

}  // namespace ferrox
