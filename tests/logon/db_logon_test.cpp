/*
 * Runs TDBLogon against a live MySQL test server. Each test builds the logon from one of three
 * sources: a session-file section, command-line style parameters, or a filled option object. It
 * then checks the open connection, the logon name and the error texts. SetUp registers the logon
 * classes, fetches the test server and begins a PacketSizeTurn with admin parameters; the turn's
 * Schema is the database every logon targets, and TearDown ends the turn. Expected error texts are
 * built from what a bare TConnection reports for the same settings, so the tests pin the prefix
 * TDBLogon adds rather than the server's wording.
 */
#include "logon/db_logon.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "base/cmd_line_params.h"
#include "dac/connection.h"
#include "log/log.h"
#include "log/log_appender.h"
#include "logon/mysql_db_logon_option.h"
#include "logon/packet_size_turn.h"
#include "logon/register_logon_classes.h"
#include "platform/config_ini.h"
#include "platform/ini_file.h"
#include "platform/settings_store.h"
#include "support/test_env.h"

namespace ferrox {
namespace {

using testing::GetTestServer;
using testing::ScopedHome;
using testing::TempDir;
using testing::TestServer;
using testing::UniqueName;

/// A TCP port on 127.0.0.1 that nothing listens on (bound once by the system, then released).
int UnusedPort() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the system choose a free port on bind, and getsockname then reads back which port
  // it chose.
  address.sin_port = 0;
  bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  // Closing the socket releases the port, so a later connect to it is refused unless something
  // else has taken it in between.
  close(fd);
  return ntohs(address.sin_port);
}

using testing::ErrorOf;

/// The message the server (or client library) gives for connecting with these settings.
std::string ConnectMessage(const TConnectionParams& params) {
  TConnection connection;
  // The error text of a plain connect is the baseline that TDBLogon's own messages are expected to
  // end with.
  return ErrorOf([&] { connection.Connect(params); });
}

class DBLogonTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterLogonClasses();
    server_ = GetTestServer();
    ASSERT_FALSE(server_.Host.empty());
    // ASSERT stops SetUp when the turn cannot begin and streams turn_.Error so the reason shows;
    // Schema is read only after a successful Begin.
    ASSERT_TRUE(turn_.Begin(AdminParams(""), "logon")) << turn_.Error;
    schema_ = turn_.Schema();
  }

  // End pairs with the Begin in SetUp, and runs even when a test body fails.
  void TearDown() override { turn_.End(); }

  // The admin credentials of the test server; an empty database connects without selecting one, as
  // SetUp does.
  TConnectionParams AdminParams(const std::string& database) const {
    TConnectionParams params;
    params.Server = server_.Host;
    params.Port = server_.Port;
    params.UserName = server_.User;
    params.Password = server_.Password;
    params.Database = database;
    return params;
  }

  /// Options that reach the test schema.
  void Fill(TMysqlDBLogonOption& option, const std::string& password) const {
    option.Username = server_.User;
    option.Password = password;
    option.Server = server_.Host;
    // The option keeps Port and UseUnicode as text, so the integer port is converted here and
    // UseUnicode is given as "True".
    option.Port = std::to_string(server_.Port);
    option.Database = schema_;
    option.UseUnicode = "True";
  }

  /// A session file whose SourceDB section reaches the test schema.
  std::string SessionFile(const std::string& password, int port = 0) const {
    TMysqlDBLogonOption option;
    Fill(option, password);
    // A port of 0 keeps the server's own port; any other value points the section elsewhere, such
    // as at a port from UnusedPort.
    if (port) option.Port = std::to_string(port);
    // Every call writes the same copy.uld in the fixture's folder, so each call replaces the
    // section the previous call wrote.
    const std::string file = dir_.File("copy.uld");
    option.SaveToIni(file, "SourceDB");
    return file;
  }

  TCmdLineParams Params(const std::string& password, int port) const {
    return TCmdLineParams({"session=x.uld", "mysql_server=" + server_.Host,
                           "mysql_port=" + std::to_string(port), "mysql_username=" + server_.User,
                           "mysql_password=" + password, "mysql_database=" + schema_});
  }

  ScopedHome home_;
  TempDir dir_;
  TestServer server_;
  testing::PacketSizeTurn turn_;
  // Members initialize in declaration order, so turn_ already exists when this reference to its
  // admin connection is bound.
  TConnection& admin_ = turn_.Admin();
  std::string schema_;
};

TEST_F(DBLogonTest, CreatesItsOptionsByTypeName) {
  // The type name picks the option class; an unknown type such as "Oracle" throws while the logon
  // is being constructed.
  TDBLogon logon("Mysql");
  EXPECT_EQ(logon.GetLogonOption().ClassName(), "TMysqlDBLogonOption");
  EXPECT_FALSE(logon.GetConnection().Connected());
  EXPECT_THROW(TDBLogon("Oracle"), Error);
}

TEST_F(DBLogonTest, LogonFromIniOpensTheSectionsDatabase) {
  TDBLogon logon("Mysql");
  EXPECT_TRUE(logon.LogonFromIni(SessionFile(server_.Password), "SourceDB"));
  ASSERT_TRUE(logon.GetConnection().Connected());
  EXPECT_EQ(logon.GetConnection().QueryScalar("SELECT DATABASE()"), schema_);
  // The logon name has the form user@host:port:database, taken from the section's values.
  EXPECT_EQ(logon.GetLogonName(),
            server_.User + "@" + server_.Host + ":" + std::to_string(server_.Port) + ":" + schema_);
  logon.Disconnect();
  EXPECT_FALSE(logon.GetConnection().Connected());
}

TEST_F(DBLogonTest, LogonFromParamsOpensTheDatabase) {
  TDBLogon logon("Mysql");
  EXPECT_TRUE(logon.LogonFromParams(Params(server_.Password, server_.Port)));
  EXPECT_EQ(logon.GetConnection().QueryScalar("SELECT DATABASE()"), schema_);
}

TEST_F(DBLogonTest, WrongPasswordGivesTheIniLogonMessage) {
  TDBLogon logon("Mysql");
  TConnectionParams params = AdminParams(schema_);
  params.Password = "wrong password";
  const std::string serverMessage = ConnectMessage(params);
  EXPECT_NE(serverMessage.find("Access denied"), std::string::npos) << serverMessage;
  // A failed ini logon throws "Can not via ini login database <schema>. " followed by the server's
  // own message, and leaves the connection closed.
  EXPECT_EQ(ErrorOf([&] { logon.LogonFromIni(SessionFile("wrong password"), "SourceDB"); }),
            "Can not via ini login database " + schema_ + ". " + serverMessage);
  EXPECT_FALSE(logon.GetConnection().Connected());
}

TEST_F(DBLogonTest, WrongPasswordGivesTheCmdLogonMessage) {
  TDBLogon logon("Mysql");
  TConnectionParams params = AdminParams(schema_);
  params.Password = "wrong password";
  // The command-line path uses the same pattern with "via cmd" in place of "via ini".
  EXPECT_EQ(ErrorOf([&] { logon.LogonFromParams(Params("wrong password", server_.Port)); }),
            "Can not via cmd login database " + schema_ + ". " + ConnectMessage(params));
}

TEST_F(DBLogonTest, UnreachablePortGivesTheLogonMessages) {
  const int port = UnusedPort();
  TConnectionParams params = AdminParams(schema_);
  params.Server = "127.0.0.1";
  params.Port = port;
  const std::string clientMessage = ConnectMessage(params);
  EXPECT_NE(clientMessage, "(no exception)");

  TDBLogon fromIni("Mysql");
  const std::string file = SessionFile(server_.Password, port);
  // SessionFile writes the test server's host, so Server is overwritten to make the ini path hit
  // the same refused address as the parameters do.
  TIniFile(file).WriteString("SourceDB", "Server", "127.0.0.1");
  EXPECT_EQ(ErrorOf([&] { fromIni.LogonFromIni(file, "SourceDB"); }),
            "Can not via ini login database " + schema_ + ". " + clientMessage);

  TDBLogon fromParams("Mysql");
  TCmdLineParams cmd({"mysql_server=127.0.0.1", "mysql_port=" + std::to_string(port),
                      "mysql_username=" + server_.User, "mysql_password=" + server_.Password,
                      "mysql_database=" + schema_});
  EXPECT_EQ(ErrorOf([&] { fromParams.LogonFromParams(cmd); }),
            "Can not via cmd login database " + schema_ + ". " + clientMessage);
}

TEST_F(DBLogonTest, EnsureConnectedReopensAConnectionTheServerKilled) {
  TDBLogon logon("Mysql");
  ASSERT_TRUE(logon.LogonFromParams(Params(server_.Password, server_.Port)));
  const unsigned long before = logon.GetConnection().ThreadId();
  // On a live connection EnsureConnected keeps the existing session; the unchanged thread id shows
  // that no reconnect happened.
  EXPECT_TRUE(logon.EnsureConnected());
  EXPECT_EQ(logon.GetConnection().ThreadId(), before);

  // After the admin kills the session, Ping fails, and EnsureConnected must open a new session
  // (new thread id) on the same schema. On success it leaves the message argument untouched.
  admin_.ExecSQL("KILL CONNECTION " + std::to_string(before));
  EXPECT_FALSE(logon.GetConnection().Ping());
  std::string message = "untouched";
  EXPECT_TRUE(logon.EnsureConnected(&message));
  EXPECT_EQ(message, "untouched");
  EXPECT_NE(logon.GetConnection().ThreadId(), before);
  EXPECT_EQ(logon.GetConnection().QueryScalar("SELECT DATABASE()"), schema_);
}

TEST_F(DBLogonTest, EnsureConnectedReportsWhyItCannotReopen) {
  TDBLogon logon("Mysql");
  ASSERT_TRUE(logon.LogonFromParams(Params(server_.Password, server_.Port)));
  logon.Disconnect();
  // GetConnectionParams returns a reference, so these edits are what EnsureConnected uses. It then
  // returns false and fills the message with the same text a plain connect gives.
  logon.GetConnectionParams().Server = "127.0.0.1";
  logon.GetConnectionParams().Port = UnusedPort();
  std::string message;
  EXPECT_FALSE(logon.EnsureConnected(&message));
  EXPECT_EQ(message, ConnectMessage(logon.GetConnectionParams()));
  EXPECT_FALSE(message.empty());
}

// A logon only reads max_allowed_packet (the writers cut statements to it); it never changes the
// server's global configuration, whether or not the user could.
TEST_F(DBLogonTest, LogonReadsMaxAllowedPacketAndLeavesTheServerAlone) {
  // 1048576 bytes (1 MiB) gives both users a known value to read back and to look for in the log.
  admin_.ExecSQL("SET GLOBAL max_allowed_packet = 1048576");
  const std::string user = UniqueName("lowpriv");
  admin_.ExecSQL("CREATE USER '" + user + "'@'%' IDENTIFIED BY 'pw1'");
  // The second user has only SELECT on the schema, so it could not change global settings even if
  // the logon tried.
  admin_.ExecSQL("GRANT SELECT ON `" + schema_ + "`.* TO '" + user + "'@'%'");
  struct Case {
    std::string User, Password;
  };
  for (const Case& logonAs : {Case{server_.User, server_.Password}, Case{user, "pw1"}}) {
    SCOPED_TRACE(logonAs.User);
    TMemoryLogAppender log;
    log.SetThresholdDebug();
    GetLogger("Global").AddAppender(&log);
    TDBLogon logon("Mysql");
    TCmdLineParams cmd({"mysql_server=" + server_.Host,
                        "mysql_port=" + std::to_string(server_.Port),
                        "mysql_username=" + logonAs.User, "mysql_password=" + logonAs.Password,
                        "mysql_database=" + schema_});
    const bool connected = logon.LogonFromParams(cmd);
    // The appender is detached before any ASSERT can return from the loop body, because the local
    // log is destroyed at the end of each iteration.
    GetLogger("Global").RemoveAppender(&log);

    ASSERT_TRUE(connected);
    EXPECT_EQ(admin_.QueryScalar("SELECT @@global.max_allowed_packet"), "1048576");
    EXPECT_EQ(logon.GetConnection().MaxAllowedPacket(), 1048576u);
    EXPECT_NE(log.GetText().find("max_allowed_packet: 1048576"), std::string::npos);
    // The debug log must show the value as read, and the server's global value must stay 1048576,
    // so the logon wrote nothing back.
    EXPECT_EQ(log.GetText().find("set global"), std::string::npos);
  }
  admin_.ExecSQL("DROP USER '" + user + "'@'%'");
}

TEST_F(DBLogonTest, LogonFromOptionsRecordsTheHistoryOnlyAfterAConnect) {
  TMemoryLogAppender log;
  log.SetThresholdDebug();
  GetLogger("Global").AddAppender(&log);

  TDBLogon failing("Mysql");
  auto& badOption = dynamic_cast<TMysqlDBLogonOption&>(failing.GetLogonOption());
  Fill(badOption, "wrong password");
  badOption.SavePassword = true;
  // A failed connect throws, and no logon history key is created even though SavePassword is set.
  EXPECT_THROW(failing.LogonFromOptions("Source"), Error);
  const TSettingsStore store;
  EXPECT_FALSE(store.KeyExists("Software\\Quelvane\\MysqlList"));

  TDBLogon logon("Mysql");
  auto& option = dynamic_cast<TMysqlDBLogonOption&>(logon.GetLogonOption());
  Fill(option, server_.Password);
  option.SavePassword = true;
  EXPECT_TRUE(logon.LogonFromOptions("Source"));
  GetLogger("Global").RemoveAppender(&log);

  const std::string name = logon.GetLogonName();
  // After a successful connect, the logon name becomes the last name for the "Source" side and the
  // only listed logon. Its registry entry holds the password and the database.
  EXPECT_EQ(option.ReadLastLogonName("Source"), name);
  EXPECT_EQ(option.ListLogonNames(), std::vector<std::string>{name});
  TMysqlDBLogonOption loaded;
  loaded.LoadFromRegistry(name);
  EXPECT_EQ(loaded.Password, server_.Password);
  EXPECT_EQ(loaded.Database, schema_);
  // The log carries the option's description but never the password text.
  EXPECT_NE(log.GetText().find("DBType: Mysql, UseSSH: 0, UseUnicode: True"), std::string::npos);
  EXPECT_EQ(log.GetText().find(server_.Password), std::string::npos);
}

}  // namespace
}  // namespace ferrox
