/*
 * Supports the tests with temporary folders removed on destruction and a swap of the HOME-related
 * environment variables undone on destruction. It reads a test server's address from the file left
 * in the test state folder, and makes names unique within a run. Small helpers capture an
 * exception's message and read or write whole files. ScopedHome owns a TempDir and points the
 * environment into it, so the folder exists for as long as the redirection does.
 */
#include "support/test_env.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <stdexcept>

namespace ferrox::testing {
namespace {

// The present flag tells an unset variable from an empty one, so RestoreEnv can unset it again
// rather than leave an empty value.
std::string GetEnvOr(const char* name, bool& present) {
  const char* value = std::getenv(name);
  present = value != nullptr;
  return value ? value : "";
}

void RestoreEnv(const char* name, bool present, const std::string& value) {
  if (present) {
    setenv(name, value.c_str(), 1);
  } else {
    unsetenv(name);
  }
}

}  // namespace

// mkdtemp replaces the XXXXXX in place and creates the folder. A failure throws, so no TempDir
// exists without its folder.
TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "ferrox-test-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

// Owner permissions are added back first, so a test that removed them cannot stop the removal.
// Errors go to ignored, so the destructor never throws.
TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(path_, ignored);
}

std::string TempDir::File(const std::string& name) const { return (path_ / name).string(); }

// The old values are saved before any change, so the destructor can restore them.
ScopedHome::ScopedHome() {
  oldHome_ = GetEnvOr("HOME", hadHome_);
  oldConfig_ = GetEnvOr("XDG_CONFIG_HOME", hadConfig_);
  oldDocuments_ = GetEnvOr("XDG_DOCUMENTS_DIR", hadDocuments_);
  setenv("HOME", home_.Path().c_str(), 1);
  setenv("XDG_CONFIG_HOME", (home_.Path() / ".config").c_str(), 1);
  unsetenv("XDG_DOCUMENTS_DIR");
}

ScopedHome::~ScopedHome() {
  RestoreEnv("HOME", hadHome_, oldHome_);
  RestoreEnv("XDG_CONFIG_HOME", hadConfig_, oldConfig_);
  RestoreEnv("XDG_DOCUMENTS_DIR", hadDocuments_, oldDocuments_);
}

// Lines are KEY=VALUE split at the first "=", so a value may itself hold "=". Lines without "="
// are skipped, and a missing key leaves its field empty (Port becomes 0). ADD_FAILURE marks the
// test failed but lets it go on with an empty server.
TestServer GetTestServer(const std::string& name) {
  const std::string envFile = std::string(FERROX_TEST_STATE_DIR) + "/" + name + "/mariadb.env";
  std::ifstream in(envFile);
  if (!in) {
    ADD_FAILURE() << "The test server is not running (no " << envFile
                  << "); run the tests through ctest, which starts it.";
    return {};
  }
  std::map<std::string, std::string> values;
  std::string line;
  while (std::getline(in, line)) {
    auto eq = line.find('=');
    if (eq != std::string::npos) values[line.substr(0, eq)] = line.substr(eq + 1);
  }
  TestServer server;
  server.Host = values["FERROX_TEST_DB_HOST"];
  server.Port = std::atoi(values["FERROX_TEST_DB_PORT"].c_str());
  server.Socket = values["FERROX_TEST_DB_SOCKET"];
  server.User = values["FERROX_TEST_DB_USER"];
  server.Password = values["FERROX_TEST_DB_PASSWORD"];
  server.TlsCa = values["FERROX_TEST_DB_TLS_CA"];
  server.TlsCert = values["FERROX_TEST_DB_TLS_CERT"];
  server.TlsKey = values["FERROX_TEST_DB_TLS_KEY"];
  server.TlsOtherCa = values["FERROX_TEST_DB_TLS_OTHER_CA"];
  return server;
}

// The result is prefix_pid_salt_counter. The salt is drawn once per process below 100000, and the
// atomic counter makes each call within the process distinct.
std::string UniqueName(const std::string& prefix) {
  static std::atomic<int> counter{0};
  static const unsigned salt = std::random_device{}() % 100000;
  return prefix + "_" + std::to_string(getpid()) + "_" + std::to_string(salt) + "_" +
         std::to_string(++counter);
}

// Only exceptions derived from std::exception are caught.
std::string ErrorOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const std::exception& error) {
    return error.what();
  }
  return "(no exception)";
}

std::string TestDataFile(const std::string& name) {
  return std::string(FERROX_TEST_DATA_DIR) + "/" + name;
}

std::string ReadFileText(const std::string& path) {
  // Binary mode keeps the bytes as they are, with no newline translation.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

void WriteFileText(const std::string& path, const std::string& text) {
  // Truncates any existing file before writing.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

}  // namespace ferrox::testing
