// Statements fit the target: rows copied from the main test server into a second one whose
// max_allowed_packet is 16 MiB, logged on there as a user who may not change global variables.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "cli_fixture.h"

namespace ferrox::testing {
namespace {

constexpr long long kPacket = 16LL << 20;

class StatementSize : public CliTest, public ::testing::WithParamInterface<const char*> {
 protected:
  void SetUp() override {
    const TestServer small = GetTestServer("mariadb-16m");
    smallPort_ = small.Port;
    TConnectionParams params;
    params.Server = small.Host;
    params.Port = small.Port;
    params.UserName = small.User;
    params.Password = small.Password;
    admin_.Connect(params);
    schema_ = UniqueName("small");
    user_ = UniqueName("writer");
    admin_.ExecSQL("CREATE DATABASE " + QuoteIdentifier(schema_));
    admin_.ExecSQL("CREATE USER '" + user_ + "'@'%' IDENTIFIED BY 'pw-16m'");
    admin_.ExecSQL("GRANT ALL ON " + QuoteIdentifier(schema_) + ".* TO '" + user_ + "'@'%'");
    params.UserName = user_;
    params.Password = "pw-16m";
    params.Database = schema_;
    small_.Connect(params);
  }

  void TearDown() override {
    admin_.ExecSQL("DROP DATABASE IF EXISTS " + QuoteIdentifier(schema_));
    admin_.ExecSQL("DROP USER IF EXISTS '" + user_ + "'@'%'");
  }

  /// The log with every line cut to its start: the values in it are megabytes long.
  static std::string Shortened(const std::string& log) {
    std::string text;
    size_t begin = 0;
    while (begin < log.size()) {
      size_t end = log.find('\n', begin);
      if (end == std::string::npos) end = log.size();
      text += log.substr(begin, std::min<size_t>(end - begin, 300)) + "\n";
      begin = end + 1;
    }
    return text;
  }

  /// Each row's id and the MD5 of its value, in id order.
  static std::string Digest(TConnection& connection, const std::string& table) {
    return connection.QueryScalar("SELECT GROUP_CONCAT(id, ':', MD5(v) ORDER BY id) FROM " + table);
  }

  TConnection admin_;
  TConnection small_;
  std::string schema_;
  std::string user_;
  int smallPort_ = 0;
};

TEST_P(StatementSize, RowsAreCutIntoStatementsTheTargetAccepts) {
  const std::string type = GetParam();
  auto& source = source_.Connection();
  source.ExecSQL("CREATE TABLE t (id INT PRIMARY KEY, v " + type + ")");
  // 300 rows of 64 KiB (19 MiB in all), two of 10 MiB that fit alone but not together, and
  // one of 17 MiB that fits no statement.
  source.ExecSQL("INSERT INTO t SELECT seq, CONCAT(seq, REPEAT('ä\\'x', 21845)) FROM seq_1_to_300");
  source.ExecSQL("INSERT INTO t VALUES (301, REPEAT('a', 10 << 20)), (302, REPEAT('b', 10 << 20))");
  source.ExecSQL("INSERT INTO t VALUES (303, REPEAT('c', 17 << 20))");
  small_.ExecSQL("CREATE TABLE t (id INT PRIMARY KEY, v " + type + ")");

  const std::string logon = LogonSection("SourceDB", source_.Schema(), server_.Password) +
                            "[TargetDB]\nServer=" + server_.Host +
                            "\nPort=" + std::to_string(smallPort_) + "\nUsername=" + user_ +
                            "\nPassword=pw-16m\nDatabase=" + schema_ + "\n";
  const std::string session = File("big.uld");
  WriteFileText(session,
                "[Load]\nConvertType=TableToTable\nSourceType=Table\nDestType=Table\n"
                "SourceSchema=" +
                    source_.Schema() + "\nSourceTable=t\nDestSchema=" + schema_ +
                    "\nDestTable=t\nLoadType=0\n\n" + logon);
  const ProgramRun run = Run({"session=" + session, "logfile=" + LogFile()});
  const std::string log = LogText();

  EXPECT_EQ(run.ExitStatus, 1) << run.Output << Shortened(log);
  EXPECT_EQ(small_.QueryScalar("SELECT COUNT(*) FROM t"), "302");
  EXPECT_TRUE(Digest(small_, "t") == Digest(source, "t WHERE id <= 302"));
  EXPECT_NE(log.find("max_allowed_packet of " + std::to_string(kPacket) + " bytes"),
            std::string::npos)
      << Shortened(log);
  EXPECT_TRUE(HasOutputLine(log, "Total Convert Records: 302")) << Shortened(log);
  EXPECT_EQ(admin_.QueryScalar("SELECT @@global.max_allowed_packet"), std::to_string(kPacket));
}

// LONGTEXT goes as multi-row statements; a LONGBLOB column makes the writer send row by row.
INSTANTIATE_TEST_SUITE_P(Columns, StatementSize, ::testing::Values("LONGTEXT", "LONGBLOB"));

}  // namespace
}  // namespace ferrox::testing
