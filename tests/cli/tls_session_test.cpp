// Copy sessions whose target takes only encrypted sessions, run by the built program as a batch
// file would run them: TLS settings from the session file, from the command line and through an
// SSH tunnel.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cli_fixture.h"
#include "logon/mysql_db_logon_option.h"
#include "logon/ssh_test_server.h"
#include "platform/config_ini.h"

namespace ferrox::testing {
namespace {

class TlsSessionRun : public CliTest {
 protected:
  TlsSessionRun() {
    CreateSourceTable("t", 30);
    tlsTarget_.Connection().ExecSQL(
        "CREATE TABLE t (id INT PRIMARY KEY, name VARCHAR(40), amount DECIMAL(10,2), "
        "created DATETIME, note TEXT)");
  }

  /// A session from the plain source into the TLS server's schema, the target logon as given.
  std::string WriteSession(const TMysqlDBLogonOption& target) {
    const std::string session = File("tls.uld");
    WriteFileText(session,
                  "[Load]\nConvertType=TableToTable\nSourceType=Table\nDestType=Table\n"
                  "SourceSchema=" +
                      source_.Schema() + "\nSourceTable=t\nDestSchema=" + tlsTarget_.Schema() +
                      "\nDestTable=t\nLoadType=0\n\n" +
                      LogonSection("SourceDB", source_.Schema(), server_.Password));
    TMysqlDBLogonOption(target).SaveToIni(session, "TargetDB");
    return session;
  }

  /// The TLS server's logon by name (its certificate names "localhost") with the mode.
  TMysqlDBLogonOption TargetLogon(const std::string& mode) const {
    TMysqlDBLogonOption target(kDefaultPassPhrase);
    target.Server = "localhost";
    target.Port = std::to_string(tls_.Port);
    target.Username = tls_.User;
    target.Password = tls_.Password;
    target.Database = tlsTarget_.Schema();
    target.SslMode = mode;
    target.SslCa = tls_.TlsCa;
    return target;
  }

  long long TargetRows() { return CountRows(tlsTarget_, "t"); }

  TestServer tls_ = GetTestServer("mariadb-tls");
  TestDatabase tlsTarget_{"cli_tls", "mariadb-tls"};
};

TEST_F(TlsSessionRun, SessionFileWithVerifyIdentityCopiesEncrypted) {
  const std::string session = WriteSession(TargetLogon("VERIFY_IDENTITY"));
  EXPECT_NE(ReadFileText(session).find("SslMode=VERIFY_IDENTITY"), std::string::npos);
  const ProgramRun run = Run({"session=" + session, "logfile=" + LogFile()});
  ASSERT_EQ(run.ExitStatus, 0) << run.Output << LogText();
  EXPECT_EQ(TargetRows(), 30);
}

TEST_F(TlsSessionRun, CommandLineModeReplacesTheFilesAndRefusesNamingSideAndServer) {
  // The command line asks both sides for TLS: the plain source server is refused before any
  // logon is sent, and nothing is copied.
  const std::string session = WriteSession(TargetLogon("VERIFY_IDENTITY"));
  const ProgramRun run =
      Run({"session=" + session, "logfile=" + LogFile(), "mysql_ssl_mode=REQUIRED"});
  EXPECT_EQ(run.ExitStatus, 1) << run.Output << LogText();
  const std::string log = LogText();
  EXPECT_NE(
      log.find("TLS REQUIRED with the source server 127.0.0.1:" + std::to_string(server_.Port) +
               " failed: the server does not offer TLS; nothing was sent to it"),
      std::string::npos)
      << log;
  EXPECT_EQ(TargetRows(), 0);

  // A certificate checked against an address it does not name is refused the same way.
  TMysqlDBLogonOption byAddress = TargetLogon("VERIFY_IDENTITY");
  byAddress.Server = "127.0.0.1";
  const ProgramRun mismatch = Run({"session=" + WriteSession(byAddress), "logfile=" + LogFile()});
  EXPECT_EQ(mismatch.ExitStatus, 1) << mismatch.Output;
  EXPECT_NE(LogText().find("with the target server 127.0.0.1:" + std::to_string(tls_.Port) +
                           " failed: the server's certificate does not name 127.0.0.1"),
            std::string::npos)
      << LogText();
  EXPECT_EQ(TargetRows(), 0);
}

TEST_F(TlsSessionRun, ThroughSshTunnelTheCertificateIsCheckedAgainstTheServersName) {
  const SshServer ssh = GetSshServer();
  // The user's OpenSSH already trusts the server's key.
  const std::filesystem::path sshDir = home_.Path() / ".ssh";
  std::filesystem::create_directories(sshDir);
  const TServerKey key = ReadPublicKey(ssh.HostKeyFile);
  WriteFileText(
      (sshDir / "known_hosts").string(),
      "[" + ssh.Host + "]:" + std::to_string(ssh.Port) + " " + key.Type + " " + key.Base64 + "\n");
  for (const std::string& server : {std::string("localhost"), std::string("127.0.0.1")}) {
    TMysqlDBLogonOption target = TargetLogon("VERIFY_IDENTITY");
    target.Server = server;
    target.UseSSH = true;
    target.SSHOptions.SSHHost = ssh.Host;
    target.SSHOptions.SSHPort = ssh.Port;
    target.SSHOptions.SSHUserName = ssh.User;
    target.SSHOptions.SSHPassword = ssh.Password;
    const ProgramRun run = Run({"session=" + WriteSession(target), "logfile=" + LogFile()});
    if (server == "localhost") {
      // The session runs on the tunnel's end, 127.0.0.1, yet the name checked is the server's.
      ASSERT_EQ(run.ExitStatus, 0) << run.Output << LogText();
      EXPECT_EQ(TargetRows(), 30);
    } else {
      EXPECT_EQ(run.ExitStatus, 1) << run.Output;
      EXPECT_NE(LogText().find("does not name 127.0.0.1 (host-name mismatch)"), std::string::npos)
          << LogText();
    }
  }
}

}  // namespace
}  // namespace ferrox::testing
