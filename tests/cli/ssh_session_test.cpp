// A copy session whose logon sections go through SSH tunnels, run by the built program as a
// batch file or cron job would run it.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "cli_fixture.h"
#include "logon/mysql_db_logon_option.h"
#include "logon/ssh_test_server.h"
#include "platform/config_ini.h"

namespace ferrox::testing {
namespace {

class SshSessionRun : public CliTest {
 protected:
  SshSessionRun() {
    CreateSourceTable("t", 40);
    CreateTargetTable("t");
  }

  /// Logon sections that reach each schema through its own tunnel; the database server is named
  /// as the SSH host sees it.
  std::string WriteSession(const std::string& sshPassword) {
    const std::string session = WriteTableSession("tunnel.uld", "t", "t", "");
    TMysqlDBLogonOption source(kDefaultPassPhrase), target(kDefaultPassPhrase);
    for (const auto& [options, schema] :
         {std::pair{&source, source_.Schema()}, std::pair{&target, target_.Schema()}}) {
      options->Server = "127.0.0.1";
      options->Port = std::to_string(server_.Port);
      options->Username = server_.User;
      options->Password = server_.Password;
      options->Database = schema;
      options->UseSSH = true;
      options->SSHOptions.SSHHost = ssh_.Host;
      options->SSHOptions.SSHPort = ssh_.Port;
      options->SSHOptions.SSHUserName = ssh_.User;
      options->SSHOptions.SSHPassword = sshPassword;
    }
    source.SaveToIni(session, "SourceDB");
    target.SaveToIni(session, "TargetDB");
    return session;
  }

  /// The user's OpenSSH already trusts the server's key.
  void TrustServerKeyInUsersKnownHosts() const {
    const std::filesystem::path sshDir = home_.Path() / ".ssh";
    std::filesystem::create_directories(sshDir);
    const TServerKey key = ReadPublicKey(ssh_.HostKeyFile);
    WriteFileText((sshDir / "known_hosts").string(), "[" + ssh_.Host +
                                                         "]:" + std::to_string(ssh_.Port) + " " +
                                                         key.Type + " " + key.Base64 + "\n");
  }

  SshServer ssh_ = GetSshServer();
  LocalPortsLock portsLock_;
};

TEST_F(SshSessionRun, SessionLogsBothSidesOnThroughTunnelsAndCopies) {
  TrustServerKeyInUsersKnownHosts();
  const std::string session = WriteSession(ssh_.Password);
  ASSERT_EQ(ReadFileText(session).find(ssh_.Password), std::string::npos)
      << "the SSH password is stored ciphered";

  const ProgramRun run = Run({"session=" + session, "logfile=" + LogFile()});
  ASSERT_EQ(run.ExitStatus, 0) << run.Output << LogText();
  EXPECT_TRUE(SameRows("t", "t"));
  EXPECT_TRUE(HasOutputLine(LogText(), "Total Convert Records: 40")) << LogText();
}

TEST_F(SshSessionRun, UnknownServerKeyIsRefusedOnTheCommandLine) {
  const std::string session = WriteSession(ssh_.Password);
  const ProgramRun run = Run({"session=" + session, "logfile=" + LogFile()});
  EXPECT_EQ(run.ExitStatus, 1) << run.Output << LogText();
  const std::string log = LogText();
  EXPECT_NE(log.find("Can not via ini login database " + source_.Schema() + ". At SSH connect: "),
            std::string::npos)
      << log;
  EXPECT_EQ(CountRows(target_, "t"), 0);
}

TEST_F(SshSessionRun, WrongSshPasswordFailsTheLogonAndCopiesNothing) {
  TrustServerKeyInUsersKnownHosts();
  const std::string session = WriteSession(ssh_.Password + "-wrong");
  const ProgramRun run = Run({"session=" + session, "logfile=" + LogFile()});
  EXPECT_EQ(run.ExitStatus, 1) << run.Output << LogText();
  EXPECT_NE(LogText().find("At SSH connect: "), std::string::npos) << LogText();
  EXPECT_EQ(CountRows(target_, "t"), 0);
}

}  // namespace
}  // namespace ferrox::testing
