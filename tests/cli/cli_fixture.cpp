/*
 * Implements the CliTest fixture: creating and comparing tables in the source and target test
 * schemas, building the text of logon sections and session files, and starting the built program
 * and reading its log. A test creates tables, writes a session file with logon sections, runs the
 * program, and then compares rows or searches the log with HasLogLine and HasOutputLine. server_
 * supplies the host, port, user and password that every logon text built here carries.
 */
#include "cli_fixture.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>

#include "dac/query.h"

namespace ferrox::testing {

CliTest::CliTest() : server_(GetTestServer()) {}

namespace {

// Both sides use these columns so that SameRows can compare each one. The leading blank lets this
// text follow the quoted table name directly.
constexpr const char* kColumns =
    " (id INT PRIMARY KEY, name VARCHAR(40), amount DECIMAL(12,2), ratio DOUBLE, "
    "created DATETIME, note TEXT, flag BIT(1))";

}  // namespace

void CliTest::CreateSourceTable(const std::string& table, int rows) {
  auto& connection = source_.Connection();
  connection.ExecSQL("CREATE TABLE " + QuoteIdentifier(table) + kColumns);
  if (rows <= 0) return;
  // Row i has id i, and its name holds a quote and non-ASCII text. Every third note is NULL, and
  // created is a fixed datetime plus i minutes. For example, row 6 has amount 7.50, a NULL note
  // and flag 0.
  connection.ExecSQL("INSERT INTO " + QuoteIdentifier(table) +
                     " SELECT seq, CONCAT('name ''', seq, ''' ü😀'), seq * 1.25, seq / 7, "
                     "'2024-02-29 10:00:00' + INTERVAL seq MINUTE, "
                     "IF(seq % 3 = 0, NULL, REPEAT('x', seq % 50)), seq % 2 FROM seq_1_to_" +
                     std::to_string(rows));
}

void CliTest::CreateTargetTable(const std::string& table) {
  target_.Connection().ExecSQL("CREATE TABLE " + QuoteIdentifier(table) + kColumns);
}

long long CliTest::CountRows(TestDatabase& database, const std::string& table) {
  return std::stoll(database.Connection().QueryScalar(
      "SELECT COUNT(*) FROM " + QuoteIdentifier(database.Schema()) + "." + QuoteIdentifier(table)));
}

bool CliTest::SameRows(const std::string& sourceTable, const std::string& targetTable) {
  // Schema-qualified names let one query on the source connection read both schemas.
  const std::string s = QuoteIdentifier(source_.Schema()) + "." + QuoteIdentifier(sourceTable);
  const std::string d = QuoteIdentifier(target_.Schema()) + "." + QuoteIdentifier(targetTable);
  // <=> is the null-safe equality, so a NULL note matches a NULL note. The left join leaves d.id
  // NULL for every source row that has no identical target row.
  const std::string unmatched = source_.Connection().QueryScalar(
      "SELECT COUNT(*) FROM " + s + " s LEFT JOIN " + d +
      " d ON s.id = d.id AND s.name <=> d.name AND s.amount <=> d.amount AND "
      "s.ratio <=> d.ratio AND s.created <=> d.created AND s.note <=> d.note AND "
      "s.flag <=> d.flag WHERE d.id IS NULL");
  // The count check also catches rows the join cannot see, such as extra rows in the target.
  return unmatched == "0" && CountRows(source_, sourceTable) == CountRows(target_, targetTable);
}

std::string CliTest::LogonSection(const std::string& section, const std::string& schema,
                                  const std::string& password, int port) const {
  // A port of 0 means the test server's own port. Passing ClosedPort's result gives a logon that
  // cannot connect.
  return "[" + section + "]\nServer=" + server_.Host +
         "\nPort=" + std::to_string(port ? port : server_.Port) + "\nUsername=" + server_.User +
         "\nPassword=" + password + "\nDatabase=" + schema + "\n\n";
}

std::string CliTest::BothLogonSections() const {
  return LogonSection("SourceDB", source_.Schema(), server_.Password) +
         LogonSection("TargetDB", target_.Schema(), server_.Password);
}

std::string CliTest::WriteTableSession(const std::string& fileName, const std::string& sourceTable,
                                       const std::string& targetTable, const std::string& extra) {
  const std::string path = File(fileName);
  // extra follows a blank line so that any sections it holds start after the Load section.
  WriteFileText(path,
                "[Load]\nConvertType=TableToTable\nSourceType=Table\nDestType=Table\n"
                "SourceSchema=" +
                    source_.Schema() + "\nSourceTable=" + sourceTable + "\nDestSchema=" +
                    target_.Schema() + "\nDestTable=" + targetTable + "\nLoadType=0\n\n" + extra);
  return path;
}

std::vector<std::string> CliTest::LogonParams(const std::string& database) const {
  return {"mysql_server=" + server_.Host, "mysql_port=" + std::to_string(server_.Port),
          "mysql_username=" + server_.User, "mysql_password=" + server_.Password,
          "mysql_database=" + database};
}

ProgramRun CliTest::Run(const std::vector<std::string>& arguments) const {
  return RunProgram(FerroxExecutable(), arguments, home_.Path());
}

int CliTest::ClosedPort() {
  // Bind a free port, note it and close it again: nothing listens there afterwards.
  const int socketFd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  socklen_t length = sizeof address;
  int port = 0;
  if (::bind(socketFd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      ::getsockname(socketFd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
    // ntohs converts the port from network byte order. If bind or getsockname fails, the result
    // stays 0.
    port = ntohs(address.sin_port);
  }
  ::close(socketFd);
  return port;
}

std::string CliTest::LogText() const {
  // A run that wrote no log gives empty text instead of an error.
  return std::filesystem::exists(LogFile()) ? ReadFileText(LogFile()) : "";
}

bool HasLogLine(const std::string& text, const std::string& level, const std::string& line) {
  // A logger line has its level in brackets after a closing bracket and a blank, then a tab before
  // the text, and it ends with CR LF. A line of another level therefore does not match.
  return text.find("] [" + level + "]\t" + line + "\r\n") != std::string::npos;
}

bool HasOutputLine(const std::string& text, const std::string& line) {
  // An output line has only a blank after the closing bracket, so a logger line with its level and
  // tab does not match here.
  return text.find("] " + line + "\r\n") != std::string::npos;
}

}  // namespace ferrox::testing
