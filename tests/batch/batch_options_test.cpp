/*
 * Tests TLogonBatchOptions: checking input, deriving file names, quoting the command line, masking
 * passwords, and writing the batch script and the logon sections of the session file. Validate
 * checks the source logon, then the target logon, then the session, log and batch names, and
 * stores the message for the first problem it finds. AssignSessionFile fills the log, report and
 * batch names from the session name. CreateBatchFile writes an executable shell script, and any
 * logons given go into the SourceDB and TargetDB sections of an owner-only session file with
 * encrypted passwords. Confirm validates first and reports the outcome as text.
 */
#include "batch/batch_options.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "logon/mysql_db_logon_option.h"
#include "platform/config_ini.h"
#include "platform/error.h"
#include "platform/ini_file.h"
#include "support/test_env.h"

namespace ferrox {
namespace {

using testing::ReadFileText;
using testing::ScopedHome;
using testing::TempDir;
using testing::WriteFileText;

const std::string kExe = "/opt/ferrox/bin/mysqlferrox";

// Builds a logon with a fixed port and unicode flag, so the parameter text tests can match them
// exactly.
TMysqlDBLogonOption Logon(const std::string& user, const std::string& password,
                          const std::string& server, const std::string& database) {
  TMysqlDBLogonOption option(kDefaultPassPhrase);
  option.Username = user;
  option.Password = password;
  option.Server = server;
  option.Database = database;
  option.Port = "3307";
  option.UseUnicode = "True";
  return option;
}

// Returns only the permission bits, because the mask 07777 removes the file type. It fails the
// test if the file cannot be stat'ed.
unsigned ModeOf(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

// The first empty name, in session, log, batch order, decides the message whatever the later
// fields hold. AssignSessionFile fills all three names, so the final options pass.
TEST(BatchOptions, ValidateNamesTheFirstMissingFileName) {
  struct Case {
    std::string session, log, batch, message;
  };
  const Case cases[] = {
      {"", "", "", "Please enter sessoin file name."},
      {"", "a.log", "a.sh", "Please enter sessoin file name."},
      {"a.uld", "", "", "Please enter log file name."},
      {"a.uld", "", "a.sh", "Please enter log file name."},
      {"a.uld", "a.log", "", "Please enter batch file name."},
  };
  for (const auto& c : cases) {
    TLogonBatchOptions options(nullptr, nullptr, kExe);
    options.SessionFile = c.session;
    options.LogFile = c.log;
    options.BatchFile = c.batch;
    EXPECT_FALSE(options.Validate()) << c.message;
    EXPECT_EQ(options.ErrorMessage, c.message);
  }
  TLogonBatchOptions options(nullptr, nullptr, kExe);
  options.AssignSessionFile("a.uld");
  EXPECT_TRUE(options.Validate());
}

// Logon checks come before the file names, so a bad logon is reported even when a session name is
// set. A null source is skipped, which lets the target's missing username be reported.
TEST(LogonBatchOptions, ValidateChecksSourceThenTargetLogonBeforeTheFileNames) {
  TMysqlDBLogonOption good = Logon("u", "p", "h", "d");
  TMysqlDBLogonOption noUser = Logon("", "p", "h", "d");
  TMysqlDBLogonOption noPassword = Logon("u", "", "h", "d");
  struct Case {
    TDBLogonOption *source, *target;
    std::string sessionFile, message;
  };
  const Case cases[] = {
      {&noUser, &noPassword, "a.uld", "Please enter Username."},
      {&good, &noPassword, "a.uld", "Please enter Password."},
      {nullptr, &noUser, "a.uld", "Please enter Username."},
      {&good, &good, "", "Please enter sessoin file name."},
      {nullptr, nullptr, "", "Please enter sessoin file name."},
  };
  for (const auto& c : cases) {
    TLogonBatchOptions options(c.source, c.target, kExe);
    if (!c.sessionFile.empty()) options.AssignSessionFile(c.sessionFile);
    EXPECT_FALSE(options.Validate()) << c.message;
    EXPECT_EQ(options.ErrorMessage, c.message);
  }
  TLogonBatchOptions options(&good, &good, kExe);
  options.AssignSessionFile("a.uld");
  EXPECT_TRUE(options.Validate());
}

// Only the extension of the last path component is replaced. A dot in a folder name is left alone,
// a name without an extension gets one appended, and for a.b.ula only .ula is replaced.
TEST(BatchOptions, LogReportAndBatchNamesChangeOnlyTheSessionFilesOwnExtension) {
  struct Case {
    std::string session, log, report, batch;
  };
  const Case cases[] = {
      {"/data/copy.uld", "/data/copy.log", "/data/copy.json", "/data/copy.sh"},
      {"/data/old.uld/copy.uld", "/data/old.uld/copy.log", "/data/old.uld/copy.json",
       "/data/old.uld/copy.sh"},
      {"/data/v1.2/copy", "/data/v1.2/copy.log", "/data/v1.2/copy.json", "/data/v1.2/copy.sh"},
      {"/data/a.b.ula", "/data/a.b.log", "/data/a.b.json", "/data/a.b.sh"},
      {"relative name.uls", "relative name.log", "relative name.json", "relative name.sh"},
  };
  for (const auto& c : cases) {
    TLogonBatchOptions options(nullptr, nullptr, kExe);
    options.AssignSessionFile(c.session);
    EXPECT_EQ(options.SessionFile, c.session);
    EXPECT_EQ(options.LogFile, c.log);
    EXPECT_EQ(options.ReportFile, c.report);
    EXPECT_EQ(options.BatchFile, c.batch);
  }
}

// Without a program argument, the options use the canonical path of the running executable, read
// through /proc/self/exe.
TEST(BatchOptions, DefaultProgramIsTheRunningExecutable) {
  TLogonBatchOptions options(nullptr, nullptr);
  EXPECT_EQ(options.ExeName, std::filesystem::canonical("/proc/self/exe").string());
  EXPECT_EQ(options.SessionParamName, "session");
}

// Each value is wrapped in double quotes, with a backslash put before any double quote, dollar
// sign, backtick or backslash, the characters still special to the shell inside double quotes. The
// batch text puts a #!/bin/sh line before the same command and a newline after it.
TEST(BatchOptions, CommandLineQuotesEveryValueForTheShell) {
  TLogonBatchOptions options(nullptr, nullptr, "/opt/my \"ferrox\"/run");
  options.SessionFile = "/s/a $HOME `id` \\x.uld";
  options.LogFile = "/s/plain.log";
  EXPECT_EQ(options.GetCommandLine(),
            "\"/opt/my \\\"ferrox\\\"/run\"  session=\"/s/a \\$HOME \\`id\\` \\\\x.uld\""
            " logfile=\"/s/plain.log\"");
  options.SessionParamName = "task";
  EXPECT_EQ(options.GetBatchFileText(),
            "#!/bin/sh\n\"/opt/my \\\"ferrox\\\"/run\"  task=\"/s/a \\$HOME \\`id\\` \\\\x.uld\""
            " logfile=\"/s/plain.log\"\n");
}

// Only the first parameter whose name ends in password= has its value replaced, with six
// asterisks. Escaped quotes and backslashes inside it belong to the value, and a value that is
// never closed is masked to the end.
TEST(LogonBatchOptions, MaskPasswordHidesTheFirstPasswordValueWhole) {
  struct Case {
    std::string text, masked;
  };
  const Case cases[] = {
      {" mysql_username=\"u\" mysql_password=\"secret\" mysql_port=\"1\"",
       " mysql_username=\"u\" mysql_password=\"******\" mysql_port=\"1\""},
      {"password=\"a b\\\" c\\\\\" x", "password=\"******\" x"},
      {"password=\"one\" password=\"two\"", "password=\"******\" password=\"two\""},
      {"password=\"never closed", "password=\"******\""},
      {" mysql_username=\"u\"", " mysql_username=\"u\""},
      {"", ""},
      // The marker text inside another value is not a password parameter.
      {" user=\"xpassword=\" mysql_password=\"secret\"",
       " user=\"xpassword=\" mysql_password=\"******\""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TLogonBatchOptions::MaskPassword(c.text), c.masked) << c.text;
  }
}

// The password holds a quote, a dollar sign, a backtick and a backslash, so its shell-escaped
// pieces would show if masking missed it. The target username contains password= text, which must
// not be masked in place of the real password.
TEST(LogonBatchOptions, ShownParamsNeverHoldThePassword) {
  const std::string password = "Zq9 x\"K$J`\\ W7";
  TMysqlDBLogonOption source = Logon("reader", password, "db.example.org", "shop");
  TMysqlDBLogonOption target = Logon("xpassword=", password, "10.0.0.2", "");
  TLogonBatchOptions options(&source, &target, kExe);
  EXPECT_EQ(options.GetSourceParams(),
            " mysql_username=\"reader\" mysql_password=\"******\" mysql_server=\"db.example.org\""
            " mysql_database=\"shop\" mysql_port=\"3307\" mysql_unicode=\"True\"");
  const std::string targetParams = options.GetTargetParams();
  EXPECT_NE(targetParams.find("mysql_password=\"******\" mysql_server=\"10.0.0.2\""),
            std::string::npos)
      << targetParams;
  // K\$J is the escaped form the parameters would contain, so the search looks for the text as it
  // would be written.
  for (const std::string& piece : {std::string("Zq9"), std::string("K\\$J"), std::string("W7")}) {
    EXPECT_EQ(options.GetSourceParams().find(piece), std::string::npos) << piece;
    EXPECT_EQ(targetParams.find(piece), std::string::npos) << piece;
  }
  EXPECT_EQ(options.GetSourceKind(), "Mysql");
  EXPECT_EQ(options.GetSourceTitle(), "Mysql (Source DB)");
  EXPECT_EQ(options.GetTargetTitle(), "Mysql (Target DB)");

  // With no logons, the kind, params and titles are all empty strings.
  TLogonBatchOptions none(nullptr, nullptr, kExe);
  EXPECT_EQ(none.GetSourceKind(), "");
  EXPECT_EQ(none.GetTargetParams(), "");
  EXPECT_EQ(none.GetSourceTitle(), "");
  EXPECT_EQ(none.GetTargetTitle(), "");
}

class LogonBatchOptionsFiles : public ::testing::Test {
 protected:
  ScopedHome home_;
  TempDir dir_;
};

// Confirm writes the script and makes it 0755, and it tightens the existing session file to 0600.
// It keeps the Load section and adds both logons with encrypted passwords that load back to the
// originals.
TEST_F(LogonBatchOptionsFiles, CreateBatchFileWritesTheScriptAndBothLogonSections) {
  const std::string session = dir_.File("copy.uld");
  WriteFileText(session, "[Load]\r\nLoadRowsType=0\r\n");
  ::chmod(session.c_str(), 0644);
  TMysqlDBLogonOption source = Logon("reader", "s3 cr\"et", "db1.example.org", "shop");
  TMysqlDBLogonOption target = Logon("writer", "t4rget", "db2.example.org", "");
  target.Port = "3308";
  TLogonBatchOptions options(&source, &target, kExe);
  options.AssignSessionFile(session);

  const TBatchFileOutcome outcome = options.Confirm();

  EXPECT_TRUE(outcome.Created);
  EXPECT_EQ(outcome.Message, "File " + dir_.File("copy.sh") + " Created.");
  EXPECT_EQ(ReadFileText(dir_.File("copy.sh")),
            "#!/bin/sh\n\"" + kExe + "\"  session=\"" + session + "\" logfile=\"" +
                dir_.File("copy.log") + "\" report=\"" + dir_.File("copy.json") + "\"\n");
  EXPECT_EQ(ModeOf(dir_.File("copy.sh")), 0755u);
  EXPECT_EQ(ModeOf(session), 0600u);

  const TIniFile file(session);
  EXPECT_EQ(file.ReadString("Load", "LoadRowsType", "?"), "0");
  for (const auto& [section, expected] : {std::pair{"SourceDB", &source}, {"TargetDB", &target}}) {
    EXPECT_EQ(file.ReadString(section, "DBType", ""), "Mysql");
    EXPECT_EQ(file.ReadString(section, "PasswordEncrypted", ""), "1");
    EXPECT_EQ(file.ReadString(section, "Password", ""),
              expected->Cipher().Encrypt(expected->Password));
    TMysqlDBLogonOption loaded(kDefaultPassPhrase);
    loaded.LoadFromIni(session, section);
    EXPECT_EQ(loaded.Server, expected->Server) << section;
    EXPECT_EQ(loaded.Port, expected->Port) << section;
    EXPECT_EQ(loaded.Username, expected->Username) << section;
    EXPECT_EQ(loaded.Database, expected->Database) << section;
    EXPECT_EQ(loaded.Password, expected->Password) << section;
    EXPECT_TRUE(loaded.PasswordEncrypted) << section;
  }
  // Neither file holds a password in clear text.
  EXPECT_EQ(ReadFileText(session).find("t4rget"), std::string::npos);
  EXPECT_EQ(ReadFileText(dir_.File("copy.sh")).find("t4rget"), std::string::npos);
}

// Each logon section is rewritten whole, so keys the new logon lacks, such as SSHPassword,
// disappear. TargetDB is left as it was when no target logon is given, other sections survive, and
// the longer old script is replaced entirely.
TEST_F(LogonBatchOptionsFiles, CreateBatchFileReplacesEarlierLogonSectionsAndTheScript) {
  const std::string session = dir_.File("copy.uld");
  WriteFileText(session,
                "[SourceDB]\nUseSSH=1\nSSHPassword=0011223344556677\nServer=old\n"
                "[TargetDB]\nServer=kept\n[Load]\nX=1\n");
  WriteFileText(dir_.File("copy.sh"), "old script that is much longer than the new one\n");
  TMysqlDBLogonOption source = Logon("reader", "pw", "new", "");
  TLogonBatchOptions options(&source, nullptr, kExe);
  options.AssignSessionFile(session);
  options.CreateBatchFile();

  const TIniFile file(session);
  EXPECT_EQ(file.ReadString("SourceDB", "Server", ""), "new");
  EXPECT_FALSE(file.ValueExists("SourceDB", "SSHPassword"));
  EXPECT_EQ(file.ReadString("TargetDB", "Server", ""), "kept");
  EXPECT_EQ(file.ReadString("Load", "X", ""), "1");
  EXPECT_EQ(ReadFileText(dir_.File("copy.sh")), options.GetBatchFileText());
}

TEST_F(LogonBatchOptionsFiles, NewSessionFileIsCreatedOwnerOnly) {
  TMysqlDBLogonOption source = Logon("reader", "pw", "db", "");
  TLogonBatchOptions options(&source, nullptr, kExe);
  options.AssignSessionFile(dir_.File("new.uld"));
  options.CreateBatchFile();
  EXPECT_EQ(ModeOf(dir_.File("new.uld")), 0600u);
  EXPECT_EQ(ModeOf(dir_.File("new.sh")), 0755u);
}

// With both logons null there is nothing to store, so the session file is not created, but the
// script still is.
TEST_F(LogonBatchOptionsFiles, WithoutLogonsOnlyTheScriptIsWritten) {
  TLogonBatchOptions options(nullptr, nullptr, kExe);
  options.AssignSessionFile(dir_.File("absent.uld"));
  options.CreateBatchFile();
  EXPECT_FALSE(std::filesystem::exists(dir_.File("absent.uld")));
  EXPECT_TRUE(std::filesystem::exists(dir_.File("absent.sh")));
}

// Confirm stops at validation, so a missing log name leaves the directory empty and the message
// names the missing field.
TEST_F(LogonBatchOptionsFiles, InvalidInputCreatesNothing) {
  TMysqlDBLogonOption source = Logon("reader", "pw", "db", "");
  TLogonBatchOptions options(&source, nullptr, kExe);
  options.AssignSessionFile(dir_.File("copy.uld"));
  options.LogFile.clear();
  const TBatchFileOutcome outcome = options.Confirm();
  EXPECT_FALSE(outcome.Created);
  EXPECT_EQ(outcome.Message, "Please enter log file name.");
  EXPECT_TRUE(std::filesystem::is_empty(dir_.Path()));
}

// The batch file's folder does not exist, and CreateBatchFile raises Error rather than creating
// the folder.
TEST_F(LogonBatchOptionsFiles, UnwritableBatchFileRaises) {
  TLogonBatchOptions options(nullptr, nullptr, kExe);
  options.AssignSessionFile(dir_.File("copy.uld"));
  options.BatchFile = dir_.File("missing folder/copy.sh");
  EXPECT_THROW(options.CreateBatchFile(), Error);
}

}  // namespace
}  // namespace ferrox
