// Batch files made by the application's own batch file creator, then run by the shell as cron
// or a user would: the script starts the built program, which logs on from the sections the
// creator wrote into the session file and runs the session.
#include "batch/batch_file_creator.h"

#include <gtest/gtest.h>

#include "app/app.h"
#include "logon/db_object_factory.h"
#include "app/startup.h"
#include "base/cmd_line_params.h"
#include "cli_fixture.h"
#include "logon/db_logon.h"
#include "logon/db_logon_option.h"
#include "base/my_ini_file.h"

namespace ferrox::testing {
namespace {

// Each test makes its batch file through the application object, as the dialog would, and then
// runs the script as an outside process. It checks the script's exit status, its log file and the
// target table.
class LogonBatchFileCreatorScript : public CliTest {
 protected:
  // Every test starts with a 40-row source table `t` and a target table `t` made by the fixture.
  void SetUp() override {
    RegisterCoreClasses();
    CreateSourceTable("t", 40);
    CreateTargetTable("t");
  }
  // Releases the instance that `TMysqlFerrox::Create` made in the test, so each test creates its
  // own.
  void TearDown() override { TMysqlFerrox::FreeInstance(); }

  /// Fills a side's connection options as the logon dialog would, without saving the password.
  void FillLogon(TDBLogonOption& options, const std::string& schema) const {
    // Logon values reach the options through the same name=value parameters the program accepts on
    // its command line.
    options.LoadFromParams(TCmdLineParams(
        {"mysql_server=" + server_.Host, "mysql_port=" + std::to_string(server_.Port),
         "mysql_username=" + server_.User, "mysql_password=" + server_.Password,
         "mysql_database=" + schema}));
    options.SavePassword = false;
  }

  ScopedHome inProcessHome_;
};

// The creator must hold the two factories' own logon options rather than copies, one for each
// side.
TEST_F(LogonBatchFileCreatorScript, ApplicationCreatorWorksOnBothSidesConnectionOptions) {
  TMysqlFerrox& app = TMysqlFerrox::Create({"session=x.uld"}, FerroxExecutable());
  ASSERT_NE(app.BatchFileCreator(), nullptr);
  EXPECT_EQ(app.BatchFileCreator()->SourceOptions(),
            &app.SourceDBObjectFactory()->GetLogon().GetLogonOption());
  EXPECT_EQ(app.BatchFileCreator()->TargetOptions(),
            &app.DestDBObjectFactory()->GetLogon().GetLogonOption());
  EXPECT_NE(app.BatchFileCreator()->SourceOptions(), app.BatchFileCreator()->TargetOptions());
  EXPECT_EQ(app.BatchFileCreator()->KindWord, "");
}

TEST_F(LogonBatchFileCreatorScript, CreatedScriptRunsTheSessionWithTheLogonItWrote) {
  TMysqlFerrox& app = TMysqlFerrox::Create({"session=x.uld"}, FerroxExecutable());
  FillLogon(*app.GetSourceLogonOption(), source_.Schema());
  FillLogon(*app.GetDestLogonOption(), target_.Schema());
  const std::string session = WriteTableSession("nightly copy.uld", "t", "t", "");

  // The batch options are derived from the session path: "nightly copy.uld" gives "nightly
  // copy.log" and "nightly copy.sh" beside it. The space in the name means the run below passes
  // only if such paths work.
  auto options = app.BatchFileCreator()->NewBatchOptions(session);
  options->ExeName = FerroxExecutable();
  // `Confirm` creates the script and writes the logon sections into the session file; `Message`
  // tells why when nothing was created.
  const TBatchFileOutcome outcome = options->Confirm();
  ASSERT_TRUE(outcome.Created) << outcome.Message;
  EXPECT_EQ(options->LogFile, File("nightly copy.log"));
  EXPECT_EQ(options->BatchFile, File("nightly copy.sh"));

  // The session file now carries both logons, the password only ciphered.
  const std::string text = ReadFileText(session);
  // The plain password must appear nowhere in the session text, only its ciphered form.
  EXPECT_EQ(text.find(server_.Password), std::string::npos);
  TMyIniFile ini(session);
  EXPECT_EQ(ini.ReadString("SourceDB", "Database", ""), source_.Schema());
  EXPECT_EQ(ini.ReadString("TargetDB", "Database", ""), target_.Schema());
  EXPECT_EQ(ini.ReadString("TargetDB", "PasswordEncrypted", ""), "1");

  // Run by `/bin/sh` with `home_` as the home directory, not through the in-process application.
  const ProgramRun run = RunProgram("/bin/sh", {options->BatchFile}, home_.Path());
  ASSERT_EQ(run.ExitStatus, 0) << run.Output << ReadFileText(options->LogFile);
  EXPECT_TRUE(SameRows("t", "t"));
  const std::string log = ReadFileText(options->LogFile);
  // The log must name the session that the script ran.
  EXPECT_TRUE(HasLogLine(log, "info", session)) << log;
  EXPECT_TRUE(HasOutputLine(log, "Total Convert Records: 40")) << log;
}

TEST_F(LogonBatchFileCreatorScript, ScriptReportsAFailedRunThroughItsExitStatus) {
  TMysqlFerrox& app = TMysqlFerrox::Create({"session=x.uld"}, FerroxExecutable());
  FillLogon(*app.GetSourceLogonOption(), source_.Schema());
  FillLogon(*app.GetDestLogonOption(), target_.Schema());
  // Only the target's password is wrong, so the source logon succeeds and the run fails at the
  // target logon. The script must then pass on exit status 1.
  app.GetDestLogonOption()->Password = "wrong";
  auto options =
      app.BatchFileCreator()->NewBatchOptions(WriteTableSession("bad.uld", "t", "t", ""));
  options->ExeName = FerroxExecutable();
  ASSERT_TRUE(options->Confirm().Created);

  const ProgramRun run = RunProgram("/bin/sh", {options->BatchFile}, home_.Path());
  EXPECT_EQ(run.ExitStatus, 1) << run.Output;
  EXPECT_NE(ReadFileText(options->LogFile)
                .find("[error]\tCan not via ini login database " + target_.Schema()),
            std::string::npos);
  // The failed logon leaves the target table empty.
  EXPECT_EQ(CountRows(target_, "t"), 0);
}

}  // namespace
}  // namespace ferrox::testing
