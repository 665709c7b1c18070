/*
 * Builds the data and the checks shared by the many-table session tests. It provides a source
 * schema with varied column types, indexes and awkward names, logon sections naming both test
 * schemas, and a run of the built program in a separate process with its own home folder. It also
 * compares schemas through queries on information_schema. Each comparison returns a plain string
 * or vector, so a test can set a copy against its source with EXPECT_EQ. Split turns the
 * newline-joined results of group_concat into those vectors.
 */
#include "sets/set_session_support.h"

#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>

#include "dac/query.h"
#include "support/test_env.h"

namespace ferrox::testing {
namespace {

// Raising group_concat_max_len for the session keeps group_concat results from being cut at the
// server's default length in the query this literal goes into. The text itself is escaped by the
// connection and wrapped in single quotes.
std::string Literal(TConnection& connection, const std::string& text) {
  connection.ExecSQL("set session group_concat_max_len = 1000000");
  return "'" + connection.EscapeString(text) + "'";
}

// Splits at every separator and keeps empty parts: "a\n\nb" gives {"a","","b"}, and a trailing
// separator gives a final empty part. An empty text gives no parts at all, so an empty query
// result yields an empty vector.
std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  if (text.empty()) return parts;
  std::size_t start = 0;
  for (auto at = text.find(separator); at != std::string::npos; at = text.find(separator, start)) {
    parts.push_back(text.substr(start, at - start));
    start = at + 1;
  }
  parts.push_back(text.substr(start));
  return parts;
}

// Wraps the text in single quotes for the shell. Each single quote inside becomes '\'' (close,
// escaped quote, reopen), so it's becomes 'it'\''s'.
std::string ShellQuote(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

}  // namespace

// The rows cover edge values: a NULL and a defaulted name, a negative quantity, a 1500-character
// note (a five-character word repeated 300 times), 2^64-1 in an unsigned key, a four-byte emoji,
// and empty strings beside NULLs. The odd table adds blanks in its column and index names.
void CreateSourceTables(TestDatabase& db) {
  auto& c = db.Connection();
  c.ExecSQL(
      "create table t_keys (id int unsigned not null auto_increment primary key,"
      " code varchar(20) not null, name varchar(100) null default 'none',"
      " qty int not null default 0, note text,"
      " unique key uq_code (code), key ix_name_qty (name, qty))");
  c.ExecSQL(
      "insert into t_keys (code, name, qty, note) values ('a', 'first', 1, 'x'),"
      " ('b', null, 2, null), ('c', 'third', -5, repeat('long ', 300))");
  c.ExecSQL(
      "create table t_types (id bigint unsigned not null primary key, tx text, bl blob,"
      " e enum('a','b','c') not null default 'b', st set('x','y','z'), u8 tinyint unsigned,"
      " u64 bigint unsigned, bn binary(16), b64 bit(64), dt6 datetime(6), nl varchar(10),"
      " key ix_e (e))");
  c.ExecSQL(
      "insert into t_types values (18446744073709551615, 'text ''q'' 😀', 0x00FF7F80,"
      " 'c', 'x,z', 255, 18446744073709551615, 0x000102030405060708090A0B0C0D0E0F,"
      " 0xFFFFFFFFFFFFFFFF, '2024-02-29 23:59:59.999999', 'n'),"
      " (1, '', '', 'a', '', 0, 0, 0xFF, 0, '1000-01-01 00:00:00.000001', null),"
      " (2, null, null, 'b', null, null, null, null, null, null, null)");
  c.ExecSQL("create table " + QuoteIdentifier(kOddTable) +
            " (`line no` int not null primary key, `item name` varchar(50) not null,"
            " unique key `uq item` (`item name`))");
  c.ExecSQL("insert into " + QuoteIdentifier(kOddTable) + " values (1, 'one'), (2, 'two, 2')");
}

// Both sections use the same server and account and differ only in Database, so a copy between the
// two schemas stays on one server.
std::string LogonSections(const std::string& sourceSchema, const std::string& targetSchema) {
  const TestServer server = GetTestServer();
  std::string text;
  for (const auto& [section, schema] :
       {std::pair{"SourceDB", sourceSchema}, std::pair{"TargetDB", targetSchema}}) {
    text += std::string("[") + section + "]\n";
    text += "Server=" + server.Host + "\nPort=" + std::to_string(server.Port) +
            "\nUsername=" + server.User + "\nPassword=" + server.Password + "\nDatabase=" + schema +
            "\nDBType=Mysql\n";
  }
  return text;
}

// The program runs through the shell with HOME and XDG_CONFIG_HOME in a fresh folder, and with
// DISPLAY and WAYLAND_DISPLAY set empty. Its output is discarded, so the log file it is told to
// write is the only record. The log is read before home is removed on return, and a failure to
// read it leaves *log empty.
int RunProgram(const std::string& sessionFile, std::string* log) {
  TempDir home;
  const std::string logFile = home.File("run.log");
  const std::string home_ = home.Path().string();
  const std::string command = "env HOME=" + ShellQuote(home_) +
                              " XDG_CONFIG_HOME=" + ShellQuote(home_ + "/.config") +
                              " DISPLAY= WAYLAND_DISPLAY= " + ShellQuote(FERROX_EXE) + " " +
                              ShellQuote("session=" + sessionFile) + " " +
                              ShellQuote("logfile=" + logFile) + " >/dev/null 2>&1";
  const int status = std::system(command.c_str());
  if (log) {
    try {
      *log = ReadFileText(logFile);
    } catch (const std::exception&) {
      log->clear();
    }
  }
  // The exit code when the process exited normally, -1 when it did not (for example, killed by a
  // signal).
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Columns come from the source table only, and each is matched with <=>, so two NULLs count as
// equal. The result counts source rows that join a target row on keyColumn and match on every
// column. With 3 source rows it is true only for 3 target rows and 3 matches. An empty source
// always gives false.
bool SameRows(TConnection& connection, const std::string& sourceSchema,
              const std::string& targetSchema, const std::string& table,
              const std::string& keyColumn) {
  const std::string columns = connection.QueryScalar(
      "select group_concat(column_name order by ordinal_position separator '\\n')"
      " from information_schema.columns where table_schema = " +
      Literal(connection, sourceSchema) + " and table_name = " + Literal(connection, table));
  std::string condition = "1";
  for (const auto& column : Split(columns, '\n')) {
    condition += " and s." + QuoteIdentifier(column) + " <=> t." + QuoteIdentifier(column);
  }
  const std::string source = QuoteIdentifier(sourceSchema) + "." + QuoteIdentifier(table);
  const std::string target = QuoteIdentifier(targetSchema) + "." + QuoteIdentifier(table);
  const long long sourceRows = RowCount(connection, sourceSchema, table);
  const long long targetRows = RowCount(connection, targetSchema, table);
  const long long matching = std::stoll(connection.QueryScalar(
      "select count(*) from " + source + " s join " + target + " t on s." +
      QuoteIdentifier(keyColumn) + " = t." + QuoteIdentifier(keyColumn) + " where " + condition));
  return sourceRows > 0 && sourceRows == targetRows && matching == sourceRows;
}

// Groups information_schema.statistics per index into "NON_UNIQUE:columns" in index order, such as
// "1:name,qty" for ix_name_qty of t_keys. Sorting the list lets copies whose indexes carry other
// names, or come in another order, still compare equal.
std::vector<std::string> IndexShapes(TConnection& connection, const std::string& schema,
                                     const std::string& table) {
  auto shapes =
      Split(connection.QueryScalar(
                "select group_concat(shape separator '\\n') from (select concat(non_unique, ':',"
                " group_concat(column_name order by seq_in_index)) shape"
                " from information_schema.statistics where table_schema = " +
                Literal(connection, schema) + " and table_name = " + Literal(connection, table) +
                " group by index_name, non_unique) shapes"),
            '\n');
  std::sort(shapes.begin(), shapes.end());
  return shapes;
}

std::vector<std::string> ColumnShapes(TConnection& connection, const std::string& schema,
                                      const std::string& table) {
  // concat_ws joins the four fields with blanks. A NULL default shows as "-", and an empty extra
  // leaves a trailing blank, as in "id bigint(20) unsigned - ".
  return Split(connection.QueryScalar(
                   "select group_concat(concat_ws(' ', column_name, column_type,"
                   " ifnull(column_default, '-'), extra) order by ordinal_position"
                   " separator '\\n') from information_schema.columns where table_schema = " +
                   Literal(connection, schema) + " and table_name = " + Literal(connection, table)),
               '\n');
}

// Lists the base tables by name, then reads CHECKSUM TABLE for each one; its second column holds
// the checksum. A table that returns no row gets an empty checksum.
std::vector<std::string> SchemaContents(TConnection& connection, const std::string& schema) {
  const auto tables =
      Split(connection.QueryScalar("select group_concat(table_name order by table_name separator "
                                   "'\\n') from information_schema.tables where table_type = "
                                   "'BASE TABLE' and table_schema = " +
                                   Literal(connection, schema)),
            '\n');
  std::vector<std::string> contents;
  for (const auto& table : tables) {
    const std::string name = QuoteIdentifier(schema) + "." + QuoteIdentifier(table);
    TQuery query(connection);
    query.Open("checksum table " + name);
    const std::string checksum = query.Next() ? std::string(query.Value(1)) : "";
    query.Close();
    contents.push_back(table + " " + std::to_string(RowCount(connection, schema, table)) + " " +
                       checksum);
  }
  return contents;
}

// std::stoll throws if the query result is not a number.
long long RowCount(TConnection& connection, const std::string& schema, const std::string& table) {
  return std::stoll(connection.QueryScalar("select count(*) from " + QuoteIdentifier(schema) + "." +
                                           QuoteIdentifier(table)));
}

}  // namespace ferrox::testing
