// The command line as a user meets it: the built program started with session files,
// workspaces and SQL scripts against the test server, judged by its exit status, its log file
// and the rows that arrived.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cli_fixture.h"
#include "logon/mysql_db_logon_option.h"
#include "platform/config_ini.h"

namespace ferrox::testing {
namespace {

using Args = std::vector<std::string>;

// Takes the first list by value and appends the second to it, so the caller's list is left as it
// was: With({"session=a"}, {"threads=2"}) gives {"session=a", "threads=2"}.
Args With(Args arguments, const Args& more) {
  arguments.insert(arguments.end(), more.begin(), more.end());
  return arguments;
}

// Every test starts from a source table t and an empty target table t, and may add tables of its
// own on top.
class CmdLineProcessor : public CliTest {
 protected:
  void SetUp() override {
    // The "Total Convert Records: 25" lines checked below come from these 25 rows.
    CreateSourceTable("t", 25);
    CreateTargetTable("t");
  }
};

// A session that carries its own logon sections needs no logon parameters; the log names the
// session file at info level and brackets the copy with its start and end lines.
TEST_F(CmdLineProcessor, SessionWithPlainPasswordSectionsCopiesTheTable) {
  const std::string session = WriteTableSession("copy.uld", "t", "t", BothLogonSections());
  const ProgramRun run = Run({"session=" + session, "logfile=" + LogFile()});
  ASSERT_EQ(run.ExitStatus, 0) << run.Output << LogText();
  EXPECT_TRUE(SameRows("t", "t"));
  const std::string log = LogText();
  EXPECT_TRUE(HasLogLine(log, "info", session)) << log;
  EXPECT_TRUE(HasOutputLine(log, "Start Convert")) << log;
  EXPECT_TRUE(HasOutputLine(log, "Total Convert Records: 25")) << log;
  EXPECT_TRUE(HasOutputLine(log, "End Convert")) << log;
  // Any error line at all fails the test, even when the rows arrived.
  EXPECT_EQ(log.find("[error]"), std::string::npos) << log;
  // With a log file the terminal stays quiet.
  EXPECT_EQ(run.Output, "");
}

// The session is written with no logon sections; SaveToIni then adds SourceDB and TargetDB with
// passwords written under kDefaultPassPhrase, so the run only succeeds if the program reads them
// back with the same phrase.
TEST_F(CmdLineProcessor, SessionWithCipheredPasswordsWrittenByTheLogonOptionsCopiesTheTable) {
  const std::string session = WriteTableSession("ciphered.uld", "t", "t", "");
  TMysqlDBLogonOption source(kDefaultPassPhrase), target(kDefaultPassPhrase);
  // Both option objects get the same server, port and account and differ only in the schema they
  // name.
  for (const auto& [options, schema] :
       {std::pair{&source, source_.Schema()}, std::pair{&target, target_.Schema()}}) {
    options->Server = server_.Host;
    options->Port = std::to_string(server_.Port);
    options->Username = server_.User;
    options->Password = server_.Password;
    options->Database = schema;
  }
  source.SaveToIni(session, "SourceDB");
  target.SaveToIni(session, "TargetDB");
  // The password text must not appear anywhere in the file the options wrote.
  ASSERT_EQ(ReadFileText(session).find(server_.Password), std::string::npos);

  const ProgramRun run = Run({"session=" + session, "logfile=" + LogFile()});
  ASSERT_EQ(run.ExitStatus, 0) << run.Output << LogText();
  EXPECT_TRUE(SameRows("t", "t"));
}

// The where clause follows "{<br>}" in the Sql value; the count of 10 out of 25 rows shows that it
// takes effect.
TEST_F(CmdLineProcessor, QuerySessionCopiesTheQueryResult) {
  const std::string session = File("query.ulq");
  WriteFileText(session,
                "[Load]\nConvertType=QueryToTable\nSourceType=Query\nDestType=Table\n"
                "Sql=select * from " +
                    source_.Schema() + ".t{<br>}where id <= 10\nDestSchema=" + target_.Schema() +
                    "\nDestTable=t\nLoadType=0\n\n" + BothLogonSections());
  const ProgramRun run = Run({"session=" + session, "logfile=" + LogFile()});
  ASSERT_EQ(run.ExitStatus, 0) << run.Output << LogText();
  EXPECT_EQ(CountRows(target_, "t"), 10);
  EXPECT_TRUE(HasOutputLine(LogText(), "Total Convert Records: 10")) << LogText();
}

// Both sections name a closed port, and the target section also has a wrong password, so the copy
// can only succeed if every command line logon value replaces its section value.
TEST_F(CmdLineProcessor, LogonParametersOverrideTheSessionsSections) {
  // The sections point at a port nobody listens on; the parameters reach the server.
  const std::string sections =
      LogonSection("SourceDB", source_.Schema(), server_.Password, ClosedPort()) +
      LogonSection("TargetDB", target_.Schema(), "wrong", ClosedPort());
  const std::string session = WriteTableSession("params.uld", "t", "t", sections);
  const ProgramRun run =
      Run(With({"session=" + session, "logfile=" + LogFile()}, LogonParams(source_.Schema())));
  ASSERT_EQ(run.ExitStatus, 0) << run.Output << LogText();
  EXPECT_TRUE(SameRows("t", "t"));
}

// Neither session has logon sections, so both run on the logon built from the parameters.
TEST_F(CmdLineProcessor, WorkspaceRunsItsSessionsInOrderOnOneLogon) {
  CreateSourceTable("u", 7);
  CreateTargetTable("u");
  const std::string first = WriteTableSession("first.uld", "t", "t", "");
  const std::string second = WriteTableSession("second.uld", "u", "u", "");
  const std::string workspace = File("nightly.txt");
  // The list uses "\r\n" line ends; each path must be read without the trailing carriage return or
  // it would not match its file.
  WriteFileText(workspace, first + "\r\n" + second + "\r\n");

  const ProgramRun run =
      Run(With({"workspace=" + workspace, "logfile=" + LogFile()}, LogonParams()));
  ASSERT_EQ(run.ExitStatus, 0) << run.Output << LogText();
  EXPECT_TRUE(SameRows("t", "t"));
  EXPECT_TRUE(SameRows("u", "u"));
  const std::string log = LogText();
  // The log file ends its lines with "\r\n", so each search matches a whole line and not a longer
  // path that starts the same way.
  const auto workspaceLine = log.find("[info]\t" + workspace + "\r\n");
  const auto firstLine = log.find("[info]\t" + first + "\r\n");
  const auto secondLine = log.find("[info]\t" + second + "\r\n");
  ASSERT_NE(workspaceLine, std::string::npos) << log;
  ASSERT_NE(firstLine, std::string::npos) << log;
  ASSERT_NE(secondLine, std::string::npos) << log;
  EXPECT_LT(workspaceLine, firstLine);
  EXPECT_LT(firstLine, secondLine);
  EXPECT_TRUE(HasLogLine(log, "info", "2 of 2 sessions succeeded")) << log;
}

// A failing session does not stop the workspace: the later ones still run, the exit status is 1,
// and a summary counts the sessions that succeeded.
TEST_F(CmdLineProcessor, WorkspaceRunsEverySessionAfterOnesThatFailAndCountsThem) {
  CreateSourceTable("u", 7);
  CreateTargetTable("u");
  // Only a path: this file is never written.
  const std::string missing = File("gone.uld");
  // These sessions fail in different places: a missing target table or an unusable Columns value
  // fails at load, a missing source table fails while running.
  const std::string noTarget = WriteTableSession("no-target.uld", "t", "nope", "");
  const std::string badColumns = WriteTableSession("bad-columns.uld", "t", "t", "Columns=1|x\n");
  const std::string noSource = WriteTableSession("no-source.uld", "nope", "t", "");
  const std::string good = WriteTableSession("good.uld", "t", "t", "");
  const std::string alsoGood = WriteTableSession("also-good.uld", "u", "u", "");
  // The array order is the order of the workspace list, so a good session runs after failing ones.
  const struct {
    std::string file;
    std::string failure;  ///< the error line naming it; empty when it succeeds
  } sessions[] = {
      {missing, "session file: " + missing + " not exists."},
      {noTarget, "session failed to load: " + noTarget},
      {badColumns, "session failed to load: " + badColumns},
      {good, ""},
      {noSource, "session failed: " + noSource},
      {alsoGood, ""},
  };
  std::string list;
  // Each path is followed by an empty line; the summary's total of 6 shows that empty lines are
  // not counted as sessions.
  for (const auto& session : sessions) list += session.file + "\n\n";  // blank lines name none
  const std::string workspace = File("list.txt");
  WriteFileText(workspace, list);

  const ProgramRun run =
      Run(With({"workspace=" + workspace, "logfile=" + LogFile()}, LogonParams()));
  // Four of the six fail, so the run as a whole fails.
  EXPECT_EQ(run.ExitStatus, 1) << run.Output;
  const std::string log = LogText();
  for (const auto& session : sessions) {
    SCOPED_TRACE(session.file);
    if (!session.failure.empty()) {
      EXPECT_TRUE(HasLogLine(log, "error", session.failure)) << log;
    } else {
      // A session that succeeded must not have a failure line.
      EXPECT_FALSE(HasLogLine(log, "error", "session failed: " + session.file)) << log;
    }
  }
  // The error for the bad Columns value names the key it came from.
  EXPECT_NE(log.find("key \"Columns\""), std::string::npos) << log;
  // The good sessions copied both tables whole, and none of the failing sessions that name t left
  // rows in it.
  EXPECT_TRUE(SameRows("t", "t"));
  EXPECT_TRUE(SameRows("u", "u"));
  // The summary must be the very last line of the log: 2 successes out of the 6 entries that are
  // not empty.
  const std::string last = "] [info]\t2 of 6 sessions succeeded\r\n";
  // Keeps the substr below in range when the log is shorter than the expected line.
  ASSERT_GE(log.size(), last.size());
  EXPECT_EQ(log.substr(log.size() - last.size()), last) << log;
}

TEST_F(CmdLineProcessor, WorkspaceThatDoesNotExistRunsNothing) {
  const std::string workspace = File("no-such-list.txt");
  const ProgramRun run =
      Run(With({"workspace=" + workspace, "logfile=" + LogFile()}, LogonParams()));
  EXPECT_EQ(run.ExitStatus, 1) << run.Output;
  EXPECT_TRUE(HasLogLine(LogText(), "error", "workspace file: " + workspace + " not exists."))
      << LogText();
}

// The listed session has its own logon sections, yet the workspace still fails at the logon: a
// workspace logs on from the parameters, not from the sessions' sections.
TEST_F(CmdLineProcessor, WorkspaceWithoutSessionOrLogonParametersFailsAtTheLogon) {
  const std::string workspace = File("list.txt");
  WriteFileText(workspace, WriteTableSession("s.uld", "t", "t", BothLogonSections()) + "\n");
  const ProgramRun run = Run({"workspace=" + workspace, "logfile=" + LogFile()});
  EXPECT_EQ(run.ExitStatus, 1) << run.Output;
  EXPECT_TRUE(
      HasLogLine(LogText(), "error", "Can not logon Source DB, no cmd params, no ini values."))
      << LogText();
  EXPECT_EQ(CountRows(target_, "t"), 0);
}

TEST_F(CmdLineProcessor, UnusableSessionFilesEndWithTheirLogLineAndWriteNothing) {
  WriteFileText(File("notes.txt"), "[Load]\nConvertType=TableToTable\n");
  const struct {
    const char* name;
    std::string file;
    std::string expected;
  } cases[] = {
      {"missing", File("absent.uld"), "session file: " + File("absent.uld") + " not exists."},
      {"capitalised extension", WriteTableSession("upper.ULD", "t", "t", ""),
       "invalid session file: " + File("upper.ULD")},
      {"not a session", File("notes.txt"), "invalid session file: " + File("notes.txt")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts without a log file, so the checks read only the lines of this case's run.
    std::filesystem::remove(LogFile());
    const ProgramRun run = Run(With({"session=" + c.file, "logfile=" + LogFile()}, LogonParams()));
    EXPECT_EQ(run.ExitStatus, 1) << run.Output;
    EXPECT_TRUE(HasLogLine(LogText(), "error", c.expected)) << LogText();
    EXPECT_EQ(LogText().find("Start Convert"), std::string::npos);
    EXPECT_EQ(CountRows(target_, "t"), 0);
  }
}

// The session loads, but the copy itself fails on the server's "doesn't exist" error and reports
// zero records.
TEST_F(CmdLineProcessor, SessionNamingAMissingSourceTableFailsItsItem) {
  const std::string session = WriteTableSession("nosource.uld", "nope", "t", BothLogonSections());
  const ProgramRun run = Run({"session=" + session, "logfile=" + LogFile()});
  EXPECT_EQ(run.ExitStatus, 1) << run.Output;
  const std::string log = LogText();
  EXPECT_TRUE(HasOutputLine(log, "Convert Failed")) << log;
  EXPECT_NE(log.find("nope' doesn't exist"), std::string::npos) << log;
  EXPECT_TRUE(HasOutputLine(log, "Total Convert Records: 0")) << log;
  EXPECT_EQ(CountRows(target_, "t"), 0);
}

TEST_F(CmdLineProcessor, FileWithASessionExtensionButNoSessionInsideFailsItsItem) {
  const std::string session = File("garbage.uld");
  // The explicit length of 23 is needed because the text holds a NUL byte, where a plain C string
  // would end; it counts 6 for "hello\n", 1 for the NUL, 1 for \x01 and 15 for the rest.
  WriteFileText(session, std::string("hello\n\0\x01 not a session\n", 23));
  const ProgramRun run = Run(With({"session=" + session, "logfile=" + LogFile()}, LogonParams()));
  EXPECT_EQ(run.ExitStatus, 1) << run.Output;
  const std::string log = LogText();
  // Unlike the refused files above, this one passes the file check: its path is logged and the
  // item runs, then fails.
  EXPECT_TRUE(HasLogLine(log, "info", session)) << log;
  EXPECT_TRUE(HasOutputLine(log, "Convert Failed")) << log;
  EXPECT_TRUE(HasOutputLine(log, "Total Convert Records: 0")) << log;
  EXPECT_EQ(CountRows(target_, "t"), 0);
}

// A missing target table is found while the session loads, before the copy starts, and the error
// names it as schema.table.
TEST_F(CmdLineProcessor, SessionNamingAMissingTargetTableFailsToLoad) {
  const std::string session = WriteTableSession("notarget.uld", "t", "nope", BothLogonSections());
  const ProgramRun run = Run({"session=" + session, "logfile=" + LogFile()});
  EXPECT_EQ(run.ExitStatus, 1) << run.Output;
  const std::string log = LogText();
  EXPECT_NE(log.find("[error]\tTable '" + target_.Schema() + ".nope' doesn't exist"),
            std::string::npos)
      << log;
  EXPECT_EQ(log.find("Start Convert"), std::string::npos) << log;
  EXPECT_EQ(CountRows(target_, "t"), 0);
}

// Each case must fail with exit status 1 before the session runs, so its path is never logged at
// info level and the target stays empty.
TEST_F(CmdLineProcessor, FailedLogonsStopTheRunBeforeAnythingIsWritten) {
  const int closed = ClosedPort();
  const std::string target = target_.Schema();
  const struct {
    const char* name;
    std::string sections;
    Args params;
    std::string expectedStart;
  } cases[] = {
      {"wrong password in the section",
       LogonSection("SourceDB", source_.Schema(), server_.Password) +
           LogonSection("TargetDB", target, "wrong"),
       {},
       "Can not via ini login database " + target + ". Access denied"},
      {"wrong password as a parameter",
       BothLogonSections(),
       {"mysql_server=" + server_.Host, "mysql_port=" + std::to_string(server_.Port),
        "mysql_username=" + server_.User, "mysql_password=wrong", "mysql_database=" + target},
       "Can not via cmd login database " + target + ". Access denied"},
      {"server does not answer",
       LogonSection("SourceDB", source_.Schema(), server_.Password, closed) +
           LogonSection("TargetDB", target, server_.Password),
       {},
       "Can not via ini login database " + source_.Schema() + ". Can't connect"},
      {"no logon at all", "", {}, "Can not logon Source DB, no cmd params, no ini values."},
      {"no target section",
       LogonSection("SourceDB", source_.Schema(), server_.Password),
       {},
       "Can not logon Target DB, no cmd params, no ini values."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(LogFile());
    const std::string session = WriteTableSession("logon.uld", "t", "t", c.sections);
    const ProgramRun run = Run(With({"session=" + session, "logfile=" + LogFile()}, c.params));
    EXPECT_EQ(run.ExitStatus, 1) << run.Output;
    const std::string log = LogText();
    // A prefix match, because the server's own message continues after "Access denied" or "Can't
    // connect".
    EXPECT_NE(log.find("] [error]\t" + c.expectedStart), std::string::npos) << log;
    // The session path at info level marks the start of a session, so its absence shows the run
    // stopped at the logon.
    EXPECT_FALSE(HasLogLine(log, "info", session)) << log;  // the session never ran
    EXPECT_EQ(CountRows(target_, "t"), 0);
  }
}

// Every run's logon parameters name the target schema, so the table a script makes is counted
// there whichever of the three parameters ran it.
TEST_F(CmdLineProcessor, SqlScriptsRunOnTheConnectionTheirParameterNames) {
  for (const char* parameter : {"source_sql", "dest_sql", "sql"}) {
    SCOPED_TRACE(parameter);
    std::filesystem::remove(LogFile());
    const std::string script = File(std::string(parameter) + ".sql");
    const std::string table = std::string("made_by_") + parameter;
    // Two statements separated by ";\n": a table and its 2 rows.
    WriteFileText(script, "create table " + table + " (id int);\ninsert into " + table +
                              " values (1), (2);\n");
    const ProgramRun run = Run(With({std::string(parameter) + "=" + script, "logfile=" + LogFile()},
                                    LogonParams(target_.Schema())));
    EXPECT_EQ(run.ExitStatus, 0) << run.Output << LogText();
    EXPECT_EQ(CountRows(target_, table), 2);
    const std::string log = LogText();
    EXPECT_TRUE(HasLogLine(log, "info", "start execute sql.")) << log;
    // Each statement is logged at info level as it runs.
    EXPECT_NE(log.find("[info]\tcreate table " + table), std::string::npos) << log;
    EXPECT_TRUE(HasLogLine(log, "info", "end execute sql.")) << log;
    EXPECT_EQ(log.find("[error]"), std::string::npos) << log;
  }
}

// The script runs statement by statement and stops at the first that fails; the run exits 1 and
// still logs the end line.
TEST_F(CmdLineProcessor, SqlScriptStopsAtItsFailingThirdStatement) {
  const std::string script = File("broken.sql");
  WriteFileText(script,
                "create table steps (id int primary key);\n"
                "insert into steps values (1);\n"
                "insert into no_such_table values (2);\n"
                "insert into steps values (3);\n");
  const ProgramRun run =
      Run(With({"sql=" + script, "logfile=" + LogFile()}, LogonParams(target_.Schema())));
  EXPECT_EQ(run.ExitStatus, 1) << run.Output;
  const std::string log = LogText();
  EXPECT_NE(log.find("[error]\texception: "), std::string::npos) << log;
  EXPECT_NE(log.find("no_such_table' doesn't exist"), std::string::npos) << log;
  EXPECT_TRUE(HasLogLine(log, "info", "end execute sql.")) << log;
  // The statements before the failing one stay done; none after it runs.
  EXPECT_EQ(target_.Connection().QueryScalar("select group_concat(id) from steps"), "1");
}

// A script path that cannot be read is an exception whose message names the path.
TEST_F(CmdLineProcessor, SqlScriptThatCannotBeReadIsReported) {
  const std::string script = File("absent.sql");
  const ProgramRun run =
      Run(With({"dest_sql=" + script, "logfile=" + LogFile()}, LogonParams(target_.Schema())));
  EXPECT_EQ(run.ExitStatus, 1) << run.Output;
  const std::string log = LogText();
  EXPECT_NE(log.find("[error]\texception: "), std::string::npos) << log;
  EXPECT_NE(log.find(script), std::string::npos) << log;
}

// With all three given, only the workspace runs; without it, only the session runs and the script
// is ignored.
TEST_F(CmdLineProcessor, SessionWinsOverSqlAndWorkspaceWinsOverSession) {
  const std::string session = WriteTableSession("s.uld", "t", "t", "");
  const std::string script = File("never.sql");
  WriteFileText(script, "create table never_made (id int);\n");
  const std::string workspace = File("empty-list.txt");
  // An empty workspace runs no session, and the run still exits 0.
  WriteFileText(workspace, "");

  ProgramRun run = Run(With(
      {"workspace=" + workspace, "session=" + session, "sql=" + script, "logfile=" + LogFile()},
      LogonParams(target_.Schema())));
  EXPECT_EQ(run.ExitStatus, 0) << run.Output << LogText();
  // The session was never run, so the target is still empty.
  EXPECT_EQ(CountRows(target_, "t"), 0);

  run = Run(With({"session=" + session, "sql=" + script, "logfile=" + LogFile()},
                 LogonParams(target_.Schema())));
  EXPECT_EQ(run.ExitStatus, 0) << run.Output << LogText();
  EXPECT_TRUE(SameRows("t", "t"));
  EXPECT_EQ(target_.Connection().QueryScalar(
                "select count(*) from information_schema.tables where table_schema = '" +
                target_.Schema() + "' and table_name = 'never_made'"),
            "0");
}

// Without a log file the same lines go to the output, ending in "\n" rather than "\r\n".
TEST_F(CmdLineProcessor, WithoutLogFileTheLogIsEchoedToStandardError) {
  const std::string session = WriteTableSession("echo.uld", "t", "t", BothLogonSections());
  const ProgramRun run = Run({"session=" + session});
  ASSERT_EQ(run.ExitStatus, 0) << run.Output;
  EXPECT_NE(run.Output.find("] [info]\t" + session + "\n"), std::string::npos) << run.Output;
  EXPECT_NE(run.Output.find("] Total Convert Records: 25\n"), std::string::npos) << run.Output;
  EXPECT_NE(run.Output.find("] End Convert\n"), std::string::npos) << run.Output;
  EXPECT_TRUE(SameRows("t", "t"));

  // The logon is checked before the session file: with no logon parameters, the logon error is
  // what is reported, not the missing file.
  const ProgramRun failed = Run({"session=" + File("absent.uld")});
  EXPECT_EQ(failed.ExitStatus, 1);
  EXPECT_NE(failed.Output.find("[error]\tCan not logon Source DB, no cmd params, no ini values."),
            std::string::npos)
      << failed.Output;
}

// A log file that cannot be created fails the run, names the path in the output, and nothing is
// copied.
TEST_F(CmdLineProcessor, UnwritableLogFileEndsTheRunWithAMessage) {
  const std::string session = WriteTableSession("s.uld", "t", "t", BothLogonSections());
  const std::string logFile = File("no-such-folder/run.log");
  const ProgramRun run = Run({"session=" + session, "logfile=" + logFile});
  EXPECT_EQ(run.ExitStatus, 1);
  EXPECT_NE(run.Output.find(logFile), std::string::npos) << run.Output;
  EXPECT_EQ(CountRows(target_, "t"), 0);
}

// Logon parameters alone give nothing to run: exit status 2 with the message and the usage text,
// and also an error line when a log file is named.
TEST_F(CmdLineProcessor, LogonParametersWithNothingToRunAreUnusableArguments) {
  const std::string message =
      "nothing to run: give session=, workspace=, sql=, source_sql= or dest_sql=.";
  // The closed port makes any logon that was tried fail loudly, and the check below shows that
  // none was.
  const Args logon = {"mysql_server=127.0.0.1", "mysql_port=" + std::to_string(ClosedPort())};
  for (const bool withLogFile : {false, true}) {
    SCOPED_TRACE(withLogFile ? "with log file" : "without log file");
    const ProgramRun run = Run(withLogFile ? With(logon, {"logfile=" + LogFile()}) : logon);
    EXPECT_EQ(run.ExitStatus, 2) << run.Output;
    EXPECT_NE(run.Output.find(message), std::string::npos) << run.Output;
    EXPECT_NE(run.Output.find("Usage: mysqlferrox"), std::string::npos) << run.Output;
    // Nothing tried to log on.
    EXPECT_EQ(run.Output.find("Can not via cmd login"), std::string::npos) << run.Output;
    if (withLogFile) {
      EXPECT_TRUE(HasLogLine(LogText(), "error", message)) << LogText();
    }
  }
}

// At a terminal without a log file the item's progress shows on one line redrawn in place; in a
// pipe (a script, a cron job) nothing but the log lines is written.
TEST_F(CmdLineProcessor, ProgressShowsOnATerminalOnly) {
  // 300,000 rows keep the copy running long enough for the progress line to be drawn.
  CreateSourceTable("big", 300000);
  CreateTargetTable("big");
  const std::string session = WriteTableSession("big.uld", "big", "big", BothLogonSections());
  const ProgramRun onTerminal =
      RunProgramOnTerminal(FerroxExecutable(), {"session=" + session}, home_.Path());
  ASSERT_EQ(onTerminal.ExitStatus, 0) << onTerminal.Output;
  // The progress line writes the row total with thousands separators; the final count further on
  // does not.
  EXPECT_NE(onTerminal.Output.find(" of 300,000 rows, "), std::string::npos) << onTerminal.Output;
  EXPECT_NE(onTerminal.Output.find(" rows/s, "), std::string::npos) << onTerminal.Output;
  // "\r\x1b[K" is a carriage return followed by the terminal code that erases to the end of the
  // line, so the progress is redrawn in place.
  EXPECT_NE(onTerminal.Output.find("\r\x1b[K"), std::string::npos) << "the line is erased";
  EXPECT_NE(onTerminal.Output.find("Total Convert Records: 300000"), std::string::npos);

  // Emptied so that the second run copies into an empty table again.
  target_.Connection().ExecSQL("TRUNCATE TABLE big");
  const ProgramRun inPipe = Run({"session=" + session});
  ASSERT_EQ(inPipe.ExitStatus, 0) << inPipe.Output;
  EXPECT_NE(inPipe.Output.find("Total Convert Records: 300000"), std::string::npos);
  EXPECT_EQ(inPipe.Output.find("rows/s"), std::string::npos) << inPipe.Output;
  EXPECT_EQ(inPipe.Output.find("\x1b[K"), std::string::npos);
}

// threads= and bulk= change how the rows travel, never what arrives; a value they cannot take
// ends the run before anything is written.
TEST_F(CmdLineProcessor, WriteSettingsChangeTheWayNotTheRows) {
  const std::string session = WriteTableSession("copy.uld", "t", "t", BothLogonSections());
  // Each setting, alone or combined, must give the same rows as the plain copy; the target is
  // emptied before each one.
  for (const Args& settings : {Args{"threads=2"}, Args{"bulk=0"}, Args{"threads=3", "bulk=1"}}) {
    SCOPED_TRACE(settings.front());
    target_.Connection().ExecSQL("TRUNCATE TABLE t");
    const ProgramRun run = Run(With({"session=" + session, "logfile=" + LogFile()}, settings));
    ASSERT_EQ(run.ExitStatus, 0) << run.Output << LogText();
    EXPECT_TRUE(SameRows("t", "t"));
  }
  target_.Connection().ExecSQL("TRUNCATE TABLE t");
  const struct {
    const char* argument;
    const char* message;
  } unusable[] = {
      {"threads=0", "threads=0: give a number from 1 to 16."},
      {"threads=two", "threads=two: give a number from 1 to 16."},
      {"threads=17", "threads=17: give a number from 1 to 16."},
      {"bulk=yes", "bulk=yes: give 1 (rows in bulk where that is exact) or 0 (INSERT only)."},
  };
  // An unusable value ends the run with exit status 2 and the usage text, before any logon or
  // copy.
  for (const auto& c : unusable) {
    SCOPED_TRACE(c.argument);
    const ProgramRun run = Run({"session=" + session, c.argument});
    EXPECT_EQ(run.ExitStatus, 2) << run.Output;
    EXPECT_NE(run.Output.find(c.message), std::string::npos) << run.Output;
    EXPECT_NE(run.Output.find("Usage: mysqlferrox"), std::string::npos) << run.Output;
  }
  const std::string badSession = WriteTableSession("bad.uld", "t", "t", BothLogonSections());
  std::string text = ReadFileText(badSession);
  // Puts "WriteThreads=0" on the line right after the [Load] header: the first '\n' after
  // "[Load]", plus one.
  text.insert(text.find('\n', text.find("[Load]")) + 1, "WriteThreads=0\n");
  WriteFileText(badSession, text);
  const ProgramRun run = Run({"session=" + badSession, "logfile=" + LogFile()});
  // An unusable value inside the session file is a failed run (exit status 1), not a usage error
  // (2), and the log names the key and section.
  EXPECT_EQ(run.ExitStatus, 1) << run.Output;
  EXPECT_NE(LogText().find("WriteThreads=0 in [Load] of"), std::string::npos) << LogText();
  EXPECT_EQ(CountRows(target_, "t"), 0);
}

}  // namespace
}  // namespace ferrox::testing
