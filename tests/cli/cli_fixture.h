#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dac/test_database.h"
#include "program_runner.h"
#include "support/test_env.h"

namespace ferrox::testing {

/// A source and a target schema on the test server, a folder for session, script and log
/// files, and a private home folder for the program, which the tests start as a user would.
class CliTest : public ::testing::Test {
 protected:
  CliTest();

  /// Creates table with an id key and a few columns of varied types holding rows rows.
  void CreateSourceTable(const std::string& table, int rows);
  /// Creates an empty target table with the source tables' columns.
  void CreateTargetTable(const std::string& table);
  long long CountRows(TestDatabase& database, const std::string& table);
  /// Whether the source and target tables hold the same rows.
  bool SameRows(const std::string& sourceTable, const std::string& targetTable);

  /// A logon section: the test server, the schema, the plain password (no PasswordEncrypted).
  std::string LogonSection(const std::string& section, const std::string& schema,
                           const std::string& password, int port = 0) const;
  /// Both logon sections as they log on to the test server.
  std::string BothLogonSections() const;
  /// Writes a "TableToTable" session file (Append) followed by extra text (logon sections).
  std::string WriteTableSession(const std::string& fileName, const std::string& sourceTable,
                                const std::string& targetTable, const std::string& extra);
  /// The logon parameters of the command line (the same for both sides).
  std::vector<std::string> LogonParams(const std::string& database = "") const;

  /// Runs the built program with the arguments.
  ProgramRun Run(const std::vector<std::string>& arguments) const;
  /// A port of 127.0.0.1 on which nothing listens.
  static int ClosedPort();

  std::string File(const std::string& name) const { return dir_.File(name); }
  std::string LogFile() const { return dir_.File("run.log"); }
  std::string LogText() const;

  TestServer server_;
  TestDatabase source_{"cli_src"};
  TestDatabase target_{"cli_dst"};
  TempDir dir_;
  TempDir home_;
};

/// Whether a log file's text holds a line of the "cmdline" logger of that level ("info",
/// "error") whose text is line.
bool HasLogLine(const std::string& text, const std::string& level, const std::string& line);
/// Whether a log file's text holds a line the copy's outputer wrote.
bool HasOutputLine(const std::string& text, const std::string& line);

}  // namespace ferrox::testing
