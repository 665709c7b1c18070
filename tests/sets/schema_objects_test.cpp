// Views, routines, triggers and events travel with a many-to-many copy: the built program runs
// session files against the test server, and the objects must exist and work on the target.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>

#include "dac/query.h"
#include "sets/set_session_support.h"
#include "support/test_env.h"

namespace ferrox {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using testing::QuoteIdentifier;
using testing::TempDir;
using testing::TestDatabase;

const std::vector<std::string> kTables = {"actor",      "customer", "film",
                                          "film_actor", "payment",  "payment_log"};
constexpr const char* kAllObjects = "CopyViews=1\nCopyRoutines=1\nCopyTriggers=1\nCopyEvents=1\n";

/// Loads tests/data/rental_objects.sql into the database, its objects made with the definer
/// clause given ("" for the current user).
void LoadRentalObjects(TestDatabase& db, const std::string& definer = "") {
  std::string text = testing::ReadFileText(testing::TestDataFile("rental_objects.sql"));
  for (const auto& [mark, value] :
       {std::pair<std::string, std::string>{"@SCHEMA@", db.Schema()}, {"@DEFINER@", definer}}) {
    for (auto at = text.find(mark); at != std::string::npos; at = text.find(mark, at)) {
      text.replace(at, mark.size(), value);
      at += value.size();
    }
  }
  std::size_t start = 0;
  while (start < text.size()) {
    auto end = text.find("\n$$\n", start);
    if (end == std::string::npos) end = text.size();
    std::string statement = text.substr(start, end - start);
    start = end + 4;
    // Leading comment lines belong to no statement.
    while (statement.rfind("--", 0) == 0) statement.erase(0, statement.find('\n') + 1);
    db.Connection().ExecSQL(statement);
  }
}

struct TLogon {
  std::string User;
  std::string Password;
};

std::string LogonSection(const std::string& section, const std::string& schema,
                         const TLogon& logon) {
  const testing::TestServer server = testing::GetTestServer();
  return "[" + section + "]\nServer=" + server.Host + "\nPort=" + std::to_string(server.Port) +
         "\nUsername=" + (logon.User.empty() ? server.User : logon.User) +
         "\nPassword=" + (logon.User.empty() ? server.Password : logon.Password) +
         "\nDatabase=" + schema + "\nDBType=Mysql\n";
}

/// A many-to-many session of the rental tables with further [Load] keys; the target side may
/// log on as another account.
std::string ObjectSession(const TestDatabase& source, const TestDatabase& target,
                          const std::string& loadType, const std::string& keys,
                          const TLogon& targetLogon = {},
                          const std::vector<std::string>& tables = kTables) {
  std::string selected, maps;
  for (const auto& table : tables) {
    selected += (selected.empty() ? "" : ",") + table;
    maps += (maps.empty() ? "" : "|") + ("-1;" + table + ";To Be Created");
  }
  return "[Load]\nConvertType=TableSetToTableSet\nSourceType=TableSet\nDestType=TableSet\n"
         "SourceSchema=" +
         source.Schema() + "\nSelectedItems=" + selected + "\nDestSchema=" + target.Schema() +
         "\nLoadType=" + loadType + "\nTableMaps=" + maps + "\nErrorsToAllow=0\n" + keys +
         LogonSection("SourceDB", source.Schema(), {}) +
         LogonSection("TargetDB", target.Schema(), targetLogon);
}

std::string ShellQuote(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

/// Runs the program on the session with further arguments; the exit status, the log in *log
/// and standard error in *errors.
int RunCopy(TempDir& dir, const std::string& session, const std::vector<std::string>& arguments,
            std::string* log, std::string* errors = nullptr) {
  const std::string file = dir.File("objects.ula");
  const std::string logFile = dir.File("run.log");
  const std::string errorFile = dir.File("stderr.txt");
  testing::WriteFileText(file, session);
  testing::WriteFileText(logFile, "");
  std::string command = "env HOME=" + ShellQuote(dir.Path().string()) +
                        " XDG_CONFIG_HOME=" + ShellQuote(dir.Path().string() + "/.config") +
                        " DISPLAY= WAYLAND_DISPLAY= " + ShellQuote(FERROX_EXE) + " " +
                        ShellQuote("session=" + file) + " " + ShellQuote("logfile=" + logFile);
  for (const auto& argument : arguments) command += " " + ShellQuote(argument);
  command += " >/dev/null 2>" + ShellQuote(errorFile);
  const int status = std::system(command.c_str());
  *log = testing::ReadFileText(logFile);
  if (errors) *errors = testing::ReadFileText(errorFile);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

/// "kind name" of every view, routine, trigger and event of the schema, sorted.
std::string Objects(TConnection& connection, const std::string& schema) {
  const std::string literal = "'" + connection.EscapeString(schema) + "'";
  return connection.QueryScalar(
      "select ifnull(group_concat(o order by o separator ', '), '') from ("
      " select concat('view ', table_name) o from information_schema.views where table_schema = " +
      literal +
      " union all select concat(lower(routine_type), ' ', routine_name) from"
      " information_schema.routines where routine_schema = " +
      literal +
      " union all select concat('trigger ', trigger_name) from information_schema.triggers where"
      " trigger_schema = " +
      literal +
      " union all select concat('event ', event_name) from information_schema.events where"
      " event_schema = " +
      literal + ") objects");
}

std::string Rows(TConnection& connection, const std::string& sql) {
  TQuery query(connection);
  query.Open(sql);
  std::string rows;
  while (query.Next()) {
    for (int i = 0; i < query.FieldCount(); ++i) rows += std::string(query.Value(i)) + "|";
    rows += "\n";
  }
  return rows;
}

/// What the objects of a schema answer: both views, the procedure and the balance function.
std::string Answers(TConnection& connection, const std::string& schema) {
  const std::string s = QuoteIdentifier(schema);
  connection.ExecSQL("call " + s + ".films_of_actor(3, @films)");
  return Rows(connection, "select * from " + s + ".customer_total order by customer_id") +
         Rows(connection, "select * from " + s + ".big_customer order by customer_id") +
         Rows(connection, "select @films, " + s + ".customer_balance(3)");
}

TEST(SchemaObjectsTest, EveryObjectArrivesAndWorksAndASecondReplaceRunSucceeds) {
  TempDir dir;
  TestDatabase source{"objsrc"};
  TestDatabase target{"objdst"};
  LoadRentalObjects(source);
  auto& connection = source.Connection();
  const std::string session = ObjectSession(source, target, "Replace", kAllObjects);
  const std::string t = QuoteIdentifier(target.Schema());
  for (int run = 1; run <= 2; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    std::string log;
    ASSERT_EQ(RunCopy(dir, session, {}, &log), 0) << log;
    EXPECT_EQ(Objects(connection, target.Schema()), Objects(connection, source.Schema()));
    EXPECT_EQ(Objects(connection, target.Schema()),
              "event purge_log, function customer_balance, function source_label, procedure "
              "films_of_actor, trigger payment_logged, view big_customer, view customer_total");
    EXPECT_EQ(Answers(connection, target.Schema()), Answers(connection, source.Schema()));
    // The trigger did not fire while the rows were copied.
    EXPECT_EQ(testing::RowCount(connection, target.Schema(), "payment_log"), 1);
    EXPECT_THAT(log, HasSubstr("Created view " + t + ".`big_customer`"));
    EXPECT_THAT(log, HasSubstr("Schema objects: 7 created, 0 failed, 0 left alone"));
    if (run == 2) {
      EXPECT_THAT(log, HasSubstr("Replace: target objects of the same names dropped"));
    }
    // The target's objects use the target's tables: the trigger fires there, and the function
    // and the views see the new row; the source stays as it was.
    connection.ExecSQL("insert into " + t + ".payment (customer_id, amount) values (2, 6.00)");
    EXPECT_EQ(testing::RowCount(connection, target.Schema(), "payment_log"), 2);
    EXPECT_EQ(testing::RowCount(connection, source.Schema(), "payment_log"), 1);
    EXPECT_EQ(connection.QueryScalar("select " + t + ".customer_balance(2)"), "6.99");
    EXPECT_EQ(connection.QueryScalar("select count(*) from " + t + ".big_customer"), "3");
    // A literal that names the source schema is no qualifier and stays as it was.
    EXPECT_EQ(connection.QueryScalar("select " + t + ".source_label()"),
              "read from " + source.Schema() + ".payment, `" + source.Schema() + "`.customer");
  }
}

TEST(SchemaObjectsTest, OptionsOffCopyTablesOnlyAsBefore) {
  TempDir dir;
  TestDatabase source{"objsrc"};
  TestDatabase target{"objdst"};
  LoadRentalObjects(source);
  std::string log;
  ASSERT_EQ(RunCopy(dir, ObjectSession(source, target, "Replace", ""), {}, &log), 0) << log;
  EXPECT_EQ(Objects(source.Connection(), target.Schema()), "");
  EXPECT_THAT(log, Not(HasSubstr("Schema objects")));
}

// The definer of the source's objects and the account the target logs on with, against each
// DEFINER choice.
TEST(SchemaObjectsTest, DefinerChoicesMeetAMissingAccountAndAUserWithoutSuper) {
  const struct {
    const char* name;
    bool ghostDefiner;  // the source objects' definer is an account that is gone
    bool plainTarget;   // the target logs on as an account with schema rights only
    const char* keys;   // the session's Definer key, or the command line's definer=
    std::vector<std::string> arguments;
    int exitCode;
    int created;
    const char* logLine;
    const char* targetDefiner;  // the definer of the target's customer_total; empty: none
  } cases[] = {
      {"missing account, keep", true, false, "Definer=keep\n", {}, 1, 0, "does not exist", ""},
      {"missing account, current user",
       true,
       false,
       "Definer=current\n",
       {},
       0,
       7,
       "with the current user as definer",
       "root@127.0.0.1"},
      {"missing account, default",
       true,
       false,
       "",
       {},
       0,
       7,
       "the target refused the definer `ghost",
       "root@127.0.0.1"},
      {"missing account, current user from the command line",
       true,
       false,
       "Definer=keep\n",
       {"definer=current"},
       0,
       7,
       "with the current user as definer",
       "root@127.0.0.1"},
      {"no SUPER, keep", false, true, "Definer=keep\n", {}, 1, 0, "SUPER", ""},
      {"no SUPER, current user",
       false,
       true,
       "Definer=current\n",
       {},
       0,
       7,
       "with the current user as definer",
       "PLAIN"},
      {"no SUPER, default", false, true, "", {}, 0, 7, "the target refused the definer", "PLAIN"},
  };
  // The source's own objects cannot run when their definer is missing: answers are compared
  // with a schema of the same rows whose objects belong to the current user.
  TestDatabase reference{"objref"};
  LoadRentalObjects(reference);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    TestDatabase source{"objsrc"};
    TestDatabase target{"objdst"};
    auto& connection = source.Connection();
    if (c.ghostDefiner) {
      // The account exists while the objects are made (a view over a view must open the view
      // under it) and is gone before the copy.
      const std::string ghost = "'" + testing::UniqueName("ghost") + "'@'%'";
      connection.ExecSQL("create user " + ghost);
      connection.ExecSQL("grant select on " + QuoteIdentifier(source.Schema()) + ".* to " + ghost);
      LoadRentalObjects(source, "definer=" + ghost);
      connection.ExecSQL("drop user " + ghost);
    } else {
      LoadRentalObjects(source);
    }
    TLogon logon;
    // The account goes once the objects it defines have been tried, however the case ends.
    struct TDropUser {
      TConnection& connection;
      const TLogon& logon;
      ~TDropUser() {
        if (!logon.User.empty()) connection.ExecSQL("drop user '" + logon.User + "'@'127.0.0.1'");
      }
    } dropUser{connection, logon};
    if (c.plainTarget) {
      logon = {testing::UniqueName("plain").substr(0, 30), "plain-Pass-1"};
      connection.ExecSQL("create user '" + logon.User + "'@'127.0.0.1' identified by '" +
                         logon.Password + "'");
      connection.ExecSQL("grant all privileges on " + QuoteIdentifier(target.Schema()) + ".* to '" +
                         logon.User + "'@'127.0.0.1'");
    }
    std::string log;
    const int status = RunCopy(
        dir, ObjectSession(source, target, "Replace", std::string(kAllObjects) + c.keys, logon),
        c.arguments, &log);
    EXPECT_EQ(status, c.exitCode) << log;
    EXPECT_THAT(log, HasSubstr(c.logLine));
    EXPECT_THAT(log, HasSubstr("Schema objects: " + std::to_string(c.created) + " created, " +
                               std::to_string(7 - c.created) + " failed"));
    // The tables arrive whatever becomes of the objects.
    EXPECT_TRUE(
        testing::SameRows(connection, source.Schema(), target.Schema(), "payment", "payment_id"));
    const std::string definer = connection.QueryScalar(
        "select definer from information_schema.views where table_schema = '" + target.Schema() +
        "' and table_name = 'customer_total'");
    const std::string expected = std::string(c.targetDefiner) == "PLAIN"
                                     ? logon.User + "@127.0.0.1"
                                     : std::string(c.targetDefiner);
    EXPECT_EQ(definer, expected);
    if (c.created == 7) {
      EXPECT_EQ(Answers(connection, target.Schema()), Answers(connection, reference.Schema()));
      // SQL SECURITY stays as the source has it.
      EXPECT_EQ(connection.QueryScalar("select security_type from information_schema.views "
                                       "where table_schema = '" +
                                       target.Schema() + "' and table_name = 'big_customer'"),
                "INVOKER");
    }
  }
}

TEST(SchemaObjectsTest, AViewOverATableOutsideTheSetFailsAloneAndFailsTheRun) {
  TempDir dir;
  TestDatabase source{"objsrc"};
  TestDatabase target{"objdst"};
  LoadRentalObjects(source);
  auto& connection = source.Connection();
  connection.ExecSQL("create table staff (staff_id int primary key, name varchar(20))");
  connection.ExecSQL("create view staff_names as select name from staff");
  std::string log;
  EXPECT_EQ(RunCopy(dir, ObjectSession(source, target, "Replace", kAllObjects), {}, &log), 1)
      << log;
  const std::string view = QuoteIdentifier(target.Schema()) + ".`staff_names`";
  EXPECT_THAT(log, HasSubstr("Failed: view " + view + " was not created: "));
  EXPECT_THAT(log, HasSubstr("staff' doesn't exist"));
  EXPECT_THAT(log, HasSubstr("Schema objects: 7 created, 1 failed, 0 left alone"));
  EXPECT_EQ(Objects(connection, target.Schema()),
            "event purge_log, function customer_balance, function source_label, procedure "
            "films_of_actor, trigger payment_logged, view big_customer, view customer_total");
  EXPECT_EQ(Answers(connection, target.Schema()), Answers(connection, source.Schema()));
}

TEST(SchemaObjectsTest, AppendLeavesExistingObjectsAloneAndSaysSo) {
  TempDir dir;
  TestDatabase source{"objsrc"};
  TestDatabase target{"objdst"};
  LoadRentalObjects(source);
  auto& connection = source.Connection();
  const std::string t = QuoteIdentifier(target.Schema());
  connection.ExecSQL("create procedure " + t +
                     ".films_of_actor(in p_actor int, out p_count int) set p_count = -1");
  std::string log;
  ASSERT_EQ(RunCopy(dir, ObjectSession(source, target, "Append", kAllObjects), {}, &log), 0) << log;
  EXPECT_THAT(log, HasSubstr("Append: procedure " + t +
                             ".`films_of_actor` exists in the target and is left alone."));
  EXPECT_THAT(log, HasSubstr("Schema objects: 6 created, 0 failed, 1 left alone"));
  connection.ExecSQL("call " + t + ".films_of_actor(3, @films)");
  EXPECT_EQ(connection.QueryScalar("select @films"), "-1");
  EXPECT_EQ(Objects(connection, target.Schema()), Objects(connection, source.Schema()));
}

TEST(SchemaObjectsTest, CommandLineChoosesTheObjectsAndRefusesUnknownKinds) {
  TempDir dir;
  TestDatabase source{"objsrc"};
  TestDatabase target{"objdst"};
  LoadRentalObjects(source);
  const std::string session = ObjectSession(source, target, "Replace", "");
  std::string log, errors;
  EXPECT_EQ(RunCopy(dir, session, {"objects=views,tables,indexes"}, &log, &errors), 2);
  EXPECT_THAT(errors, HasSubstr("unknown object kinds tables,indexes"));
  EXPECT_EQ(testing::RowCount(source.Connection(), source.Schema(), "payment"), 5);
  EXPECT_EQ(RunCopy(dir, session, {"definer=somebody"}, &log, &errors), 2);
  EXPECT_THAT(errors, HasSubstr("definer=somebody"));
  ASSERT_EQ(RunCopy(dir, session, {"objects=views,triggers"}, &log), 0) << log;
  EXPECT_EQ(Objects(source.Connection(), target.Schema()),
            "trigger payment_logged, view big_customer, view customer_total");
}

}  // namespace
}  // namespace ferrox
