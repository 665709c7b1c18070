/*
 * Exercises TConnection against a live test server: connecting under either UseUnicode setting,
 * the server's and the client library's own error codes and messages, Ping after a kill,
 * transactions, the counts ExecSQL returns, escaping, QueryScalar's empty results, the refusals of
 * LOAD DATA LOCAL, and how Disconnect affects an open TQuery. Parameters come from
 * TestConnectionParams or from a TestDatabase, whose Connection gives the shared connection and
 * whose NewConnection opens another one.
 */
#include "dac/connection.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "dac/query.h"
#include "dac/test_database.h"

namespace ferrox {
namespace {

using testing::TestConnectionParams;
using testing::TestDatabase;

/// A port on 127.0.0.1 that nothing listens on (bound once by the system, then released).
int UnusedPort() {
  // Binding to port 0 on the loopback lets the system choose a free port; getsockname reads it
  // back, and closing the socket releases it, so a later connect there finds no listener.
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
  socklen_t length = sizeof(address);
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  close(fd);
  return ntohs(address.sin_port);
}

TEST(Connection, ConnectsWithUtf8mb4WhateverUseUnicodeSays) {
  // Both settings must give utf8mb4 for the connection and the results; only Params reports the
  // flag as it was given.
  for (bool useUnicode : {true, false}) {
    TConnectionParams params = TestConnectionParams();
    params.UseUnicode = useUnicode;
    TConnection connection;
    connection.Connect(params);
    EXPECT_TRUE(connection.Connected());
    EXPECT_EQ(connection.QueryScalar("SELECT @@character_set_connection"), "utf8mb4");
    EXPECT_EQ(connection.QueryScalar("SELECT @@character_set_results"), "utf8mb4");
    // ThreadId must equal the server's CONNECTION_ID, since the kill test below targets a session
    // by that number.
    EXPECT_EQ(connection.QueryScalar("SELECT CONNECTION_ID()"),
              std::to_string(connection.ThreadId()));
    EXPECT_NE(connection.ServerVersion().find('.'), std::string::npos);
    EXPECT_EQ(connection.Params().UseUnicode, useUnicode);
    EXPECT_TRUE(connection.Ping());
    connection.Disconnect();
    EXPECT_FALSE(connection.Connected());
    // After Disconnect, Ping reports false instead of throwing.
    EXPECT_FALSE(connection.Ping());
  }
}

TEST(Connection, WrongPasswordFailsWithTheServersAccessDenied) {
  TConnectionParams params = TestConnectionParams();
  params.Password += "-wrong";
  TConnection connection;
  try {
    connection.Connect(params);
    FAIL() << "connected with a wrong password";
  } catch (const EDatabaseError& error) {
    // The server's access-denied error is passed through as is: code 1045, SQLSTATE 28000, and
    // rfind at position 0 checks that the message begins with the expected text.
    EXPECT_EQ(error.ErrorCode(), 1045u);
    EXPECT_EQ(error.SqlState(), "28000");
    EXPECT_EQ(std::string(error.what()).rfind("Access denied for user 'root'@", 0), 0u)
        << error.what();
  }
  EXPECT_FALSE(connection.Connected());
}

TEST(Connection, UnreachablePortFailsWithTheClientsMessage) {
  TConnectionParams params = TestConnectionParams();
  params.Port = UnusedPort();
  // The three-second timeout bounds the test in case the connect attempt hangs.
  params.ConnectTimeoutSeconds = 3;
  TConnection connection;
  try {
    connection.Connect(params);
    FAIL() << "connected to a port nothing listens on";
  } catch (const EDatabaseError& error) {
    // 2002 is the client library's can't-connect code, so the library's own error reaches the
    // caller.
    EXPECT_EQ(error.ErrorCode(), 2002u);
    EXPECT_NE(std::string(error.what()).find("Can't connect"), std::string::npos) << error.what();
  }
}

TEST(Connection, PingIsFalseOnceAnotherSessionKillsTheConnection) {
  TestDatabase db("dac_ping");
  auto victim = db.NewConnection();
  ASSERT_TRUE(victim->Ping());
  // A second session kills the victim by its ThreadId; the victim then gets false from Ping and an
  // EDatabaseError from ExecSQL.
  db.Connection().ExecSQL("KILL CONNECTION " + std::to_string(victim->ThreadId()));
  EXPECT_FALSE(victim->Ping());
  EXPECT_FALSE(victim->Ping());  // and it does not come back by itself
  EXPECT_THROW(victim->ExecSQL("SELECT 1"), EDatabaseError);
}

TEST(Connection, RollbackUndoesAndCommitKeeps) {
  TestDatabase db("dac_tx");
  TConnection& c = db.Connection();
  c.ExecSQL("CREATE TABLE t (id INT PRIMARY KEY) ENGINE=InnoDB");
  // InTransaction is true only between StartTransaction and the following Rollback or Commit.
  EXPECT_FALSE(c.InTransaction());
  c.StartTransaction();
  EXPECT_TRUE(c.InTransaction());
  c.ExecSQL("INSERT INTO t VALUES (1)");
  c.Rollback();
  EXPECT_FALSE(c.InTransaction());
  EXPECT_EQ(c.QueryScalar("SELECT COUNT(*) FROM t"), "0");
  c.StartTransaction();
  c.ExecSQL("INSERT INTO t VALUES (2)");
  c.Commit();
  EXPECT_FALSE(c.InTransaction());
  // A fresh connection shows that row 2 was committed and visible to other sessions, while row 1
  // was undone by the rollback.
  EXPECT_EQ(db.NewConnection()->QueryScalar("SELECT GROUP_CONCAT(id) FROM t"), "2");
}

TEST(Connection, ExecSqlReportsAffectedRowsWarningsAndInsertId) {
  TestDatabase db("dac_exec");
  TConnection& c = db.Connection();
  c.ExecSQL("CREATE TABLE t (id INT AUTO_INCREMENT PRIMARY KEY, k INT UNIQUE, v VARCHAR(3))");

  TExecResult insert = c.ExecSQL("INSERT INTO t (k, v) VALUES (1, 'a'), (2, 'b'), (3, 'c')");
  EXPECT_EQ(insert.AffectedRows, 3u);
  EXPECT_EQ(insert.WarningCount, 0u);
  // For a multi-row insert, InsertId is the first generated id, here 1 for ids 1 to 3.
  EXPECT_EQ(insert.InsertId, 1u);

  // Key 2 already exists, so IGNORE turns the duplicate into a warning and stores only key 4: one
  // affected row and one warning.
  TExecResult ignored = c.ExecSQL("INSERT IGNORE INTO t (k, v) VALUES (2, 'x'), (4, 'd')");
  EXPECT_EQ(ignored.AffectedRows, 1u);
  EXPECT_EQ(ignored.WarningCount, 1u);
  // ShowWarnings reads at most 10 warnings of the last statement; 1062 is the duplicate-entry
  // code.
  const std::vector<TServerWarning> warnings = c.ShowWarnings(10);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0].Level, "Warning");
  EXPECT_EQ(warnings[0].Code, 1062u);
  EXPECT_NE(warnings[0].Message.find("Duplicate entry '2'"), std::string::npos);

  // k >= 3 matches k 3 and 4, and both rows change, so 2 rows are affected; 4 rows are then left
  // for the DELETE.
  TExecResult update = c.ExecSQL("UPDATE t SET v = 'z' WHERE k >= 3");
  EXPECT_EQ(update.AffectedRows, 2u);
  EXPECT_EQ(c.ExecSQL("DELETE FROM t").AffectedRows, 4u);
}

TEST(Connection, ExecSqlReadsAwayResultSetsSoTheNextStatementRuns) {
  TestDatabase db("dac_drain");
  TConnection& c = db.Connection();
  // For a SELECT, AffectedRows is the number of rows read away, here 1000.
  EXPECT_EQ(c.ExecSQL("SELECT seq FROM seq_1_to_1000").AffectedRows, 1000u);
  c.ExecSQL("CREATE PROCEDURE p() BEGIN SELECT 1; SELECT 2; END");
  // The procedure returns two result sets; the QueryScalar that follows succeeds only if ExecSQL
  // has read all of them.
  c.ExecSQL("CALL p()");
  EXPECT_EQ(c.QueryScalar("SELECT 42"), "42");
}

TEST(Connection, EscapedTextSurvivesAQuotedLiteral) {
  TestDatabase db("dac_escape");
  TConnection& c = db.Connection();
  // The text holds quotes, a backslash, CR, LF, Ctrl-Z, a NUL and multi-byte UTF-8; the NUL is
  // added as a separate char so it stays in the string instead of ending the literal.
  const std::string text = std::string("it's a \\ back'slash\" \n\r\x1a and NUL:") + '\0' + "é😀";
  EXPECT_EQ(c.QueryScalar("SELECT '" + c.EscapeString(text) + "'"), text);
}

TEST(Connection, QueryScalarGivesFirstValueOrEmptyAndThrowsOnError) {
  TestDatabase db("dac_scalar");
  TConnection& c = db.Connection();
  EXPECT_EQ(c.QueryScalar("SELECT 'a', 'b' UNION ALL SELECT 'c', 'd'"), "a");
  EXPECT_EQ(c.QueryScalar("SELECT 1 FROM DUAL WHERE FALSE"), "");
  EXPECT_EQ(c.QueryScalar("SELECT NULL"), "");
  EXPECT_EQ(c.QueryScalar("DO 1"), "");
  try {
    c.QueryScalar("SELEC 1");
    FAIL();
  } catch (const EDatabaseError& error) {
    EXPECT_EQ(error.ErrorCode(), 1064u);
    EXPECT_EQ(error.SqlState(), "42000");
    EXPECT_NE(std::string(error.what()).find("You have an error in your SQL syntax"),
              std::string::npos);
  }
  EXPECT_EQ(c.QueryScalar("SELECT 7"), "7");  // still usable
}

// LOAD DATA LOCAL reads only the bytes the program hands over, under its own stream name:
// a statement (or a server) naming any file gets a refusal, even while a stream is served.
TEST(Connection, LocalInfileServesOnlyTheProgramsOwnStream) {
  TestDatabase db("dac_infile");
  TConnection& c = db.Connection();
  c.ExecSQL("CREATE TABLE t (id INT, line TEXT)");
  const std::string loadInto = " INTO TABLE t FIELDS TERMINATED BY '\\t' LINES TERMINATED BY '\\n'";

  // The statement must name LocalStreamName, and the second argument is the data served; the four
  // backslashes in C++ become two in the data, which LOAD DATA reads back as one.
  const TExecResult loaded = c.ExecWithLocalStream(
      "LOAD DATA LOCAL INFILE '" + TConnection::LocalStreamName() + "'" + loadInto,
      "1\tone\n2\ttwo \\\\ back\n");
  EXPECT_EQ(loaded.AffectedRows, 2u);
  EXPECT_EQ(c.QueryScalar("SELECT GROUP_CONCAT(line ORDER BY id SEPARATOR '|') FROM t"),
            "one|two \\ back");

  // A plain ExecSQL is refused both for a system file and for the stream's own name, so the name
  // alone never opens the stream.
  for (const std::string& name : {std::string("/etc/hostname"), TConnection::LocalStreamName()}) {
    try {
      c.ExecSQL("LOAD DATA LOCAL INFILE '" + name + "'" + loadInto);
      FAIL() << "no refusal for " << name;
    } catch (const EDatabaseError& error) {
      EXPECT_NE(std::string(error.what()).find("LOAD DATA LOCAL refused"), std::string::npos)
          << error.what();
    }
  }
  try {
    // While a stream is being served, a statement that names any other file is still refused.
    c.ExecWithLocalStream("LOAD DATA LOCAL INFILE '/etc/hostname'" + loadInto, "3\tthree\n");
    FAIL() << "no refusal while a stream is served";
  } catch (const EDatabaseError& error) {
    EXPECT_NE(std::string(error.what()).find("LOAD DATA LOCAL refused"), std::string::npos);
  }
  // A count of 2 shows that none of the refused loads added rows.
  EXPECT_EQ(c.QueryScalar("SELECT COUNT(*) FROM t"), "2");
  EXPECT_EQ(c.QueryScalar("SELECT 7"), "7");  // still usable
}

TEST(Connection, DisconnectClosesAQueryStillStreaming) {
  TestDatabase db("dac_disc");
  auto connection = db.NewConnection();
  TQuery query(*connection);
  // 100000 rows keep the result still streaming after the first Next.
  query.Open("SELECT seq FROM seq_1_to_100000");
  ASSERT_TRUE(query.Next());
  connection->Disconnect();
  // Disconnect leaves the query inactive, and Close must still be callable afterwards.
  EXPECT_FALSE(query.Active());
  query.Close();
}

}  // namespace
}  // namespace ferrox
