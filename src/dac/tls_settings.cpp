/*
 * Parses, names and checks the TLS settings declared in the header. The mode names sit in one
 * array indexed by the enum's value, so SslModeName, SslModeNames and SslModeFromName all depend
 * on that array following the enum's order. TlsSettingsProblem and KeyFilePermissionWarning return
 * a message instead of throwing, so the caller decides whether to stop or only warn.
 */
#include "dac/tls_settings.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>

#include "platform/error.h"

namespace ferrox {
namespace {

// Entry i must be the name of TSslMode value i. Required() and VerifiesCertificate() also compare
// modes by this order.
constexpr const char* kModeNames[kSslModeCount] = {"DISABLED", "PREFERRED", "REQUIRED", "VERIFY_CA",
                                                   "VERIFY_IDENTITY"};

// The cast to unsigned char keeps isspace and toupper defined for bytes above 127. For example, "
// verify_ca\n" becomes "VERIFY_CA".
std::string UpperTrimmed(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) {
    text.remove_prefix(1);
  }
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) {
    text.remove_suffix(1);
  }
  std::string upper(text);
  std::transform(upper.begin(), upper.end(), upper.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return upper;
}

// An empty path is not a problem here, because TlsSettingsProblem decides whether a file is needed
// at all. access tests readability for the real user.
std::string UnreadableFileProblem(const std::string& what, const std::string& path) {
  if (path.empty() || ::access(path.c_str(), R_OK) == 0) return "";
  return "the TLS " + what + " file \"" + path + "\" can not be read";
}

}  // namespace

std::string SslModeName(TSslMode mode) { return kModeNames[static_cast<int>(mode)]; }

const char* const* SslModeNames() { return kModeNames; }

TSslMode SslModeFromName(std::string_view name) {
  const std::string upper = UpperTrimmed(name);
  // A name made only of spaces also trims to empty and so means PREFERRED. The error below quotes
  // the untrimmed text.
  if (upper.empty()) return TSslMode::Preferred;
  for (int i = 0; i < kSslModeCount; ++i) {
    if (upper == kModeNames[i]) return static_cast<TSslMode>(i);
  }
  throw Error("unknown TLS mode \"" + std::string(name) +
              "\" (use DISABLED, PREFERRED, REQUIRED, VERIFY_CA or VERIFY_IDENTITY)");
}

std::string TlsSettingsProblem(const TTlsSettings& settings) {
  // A disabled mode is usable whatever files are named, so no file is checked.
  if (settings.Mode == TSslMode::Disabled) return "";
  if (settings.VerifiesCertificate() && settings.CaFile.empty()) {
    return "TLS mode " + SslModeName(settings.Mode) + " needs a CA file";
  }
  // This is true when exactly one of the two files is given.
  if (settings.CertFile.empty() != settings.KeyFile.empty()) {
    return settings.CertFile.empty() ? "a TLS key file is given without its certificate file"
                                     : "a TLS certificate file is given without its key file";
  }
  // Files are checked in the order CA, certificate, key, and the first unreadable one is reported.
  for (const auto& [what, path] : {std::pair<std::string, std::string>{"CA", settings.CaFile},
                                   {"certificate", settings.CertFile},
                                   {"key", settings.KeyFile}}) {
    std::string problem = UnreadableFileProblem(what, path);
    if (!problem.empty()) return problem;
  }
  return "";
}

std::string KeyFilePermissionWarning(const std::string& keyFile) {
  struct stat info {};
  // A file that cannot be stat'ed gives no warning. Only the group and other read bits are tested;
  // write bits are not.
  if (keyFile.empty() || ::stat(keyFile.c_str(), &info) != 0) return "";
  if ((info.st_mode & (S_IRGRP | S_IROTH)) == 0) return "";
  return "the TLS key file \"" + keyFile +
         "\" can be read by other users; limit it to its owner (chmod 600)";
}

}  // namespace ferrox
