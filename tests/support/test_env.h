#pragma once

#include <filesystem>
#include <functional>
#include <string>

namespace ferrox::testing {

/// A folder under the system's temporary folder, removed with everything in it on destruction.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  /// Path() / name as a text.
  std::string File(const std::string& name) const;

 private:
  std::filesystem::path path_;
};

/// Points HOME and XDG_CONFIG_HOME at a fresh temporary folder (and clears XDG_DOCUMENTS_DIR)
/// for the lifetime of the object, so a test never touches the real home folder.
class ScopedHome {
 public:
  ScopedHome();
  ~ScopedHome();
  ScopedHome(const ScopedHome&) = delete;
  ScopedHome& operator=(const ScopedHome&) = delete;

  const std::filesystem::path& Path() const { return home_.Path(); }
  std::filesystem::path ConfigDir() const { return home_.Path() / ".config"; }

 private:
  TempDir home_;
  std::string oldHome_, oldConfig_, oldDocuments_;
  bool hadHome_, hadConfig_, hadDocuments_;
};

/// Where the test server started by the test command listens (scripts/test-mariadb.sh).
struct TestServer {
  std::string Host;
  int Port = 0;
  std::string Socket;
  std::string User;
  std::string Password;
  /// The TLS server's files (empty for the others): its CA, a client certificate and key for
  /// the account "x509user", and a CA that signed nothing there.
  std::string TlsCa;
  std::string TlsCert;
  std::string TlsKey;
  std::string TlsOtherCa;
};

/// Reads the address of a test server ("mariadb", the main one; "mariadb-16m", whose
/// max_allowed_packet is 16 MiB; "mariadb-odd", in time zone +05:00 with value-changing sql_mode
/// flags and lock waits that end after 2 seconds; "mariadb-tls", which takes only TLS sessions and
/// whose certificate names "localhost"); fails the calling test when that server is not
/// running.
TestServer GetTestServer(const std::string& name = "mariadb");

/// A name no other test uses, for schemas and tables: prefix + "_" + pid + "_" + counter.
std::string UniqueName(const std::string& prefix);

/// The message of the exception the action throws; "(no exception)" when it throws none.
std::string ErrorOf(const std::function<void()>& action);

/// Full path of a file in tests/data.
std::string TestDataFile(const std::string& name);

/// Reads a whole file as bytes.
std::string ReadFileText(const std::string& path);

/// Writes bytes to a file, replacing it.
void WriteFileText(const std::string& path, const std::string& text);

}  // namespace ferrox::testing
