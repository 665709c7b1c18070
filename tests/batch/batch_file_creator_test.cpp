/*
 * Tests TLogonBatchFileCreator, which prepares batch options from two logons and a session file,
 * then shows a dialog to create the batch file. The dialog class is created by registered name.
 * The tests therefore register TFakeBatchFileDlg and use a subclass that returns its name. The
 * fake dialog records what it was shown in the global record and confirms the options unchanged,
 * as a user pressing OK would. Names for the log and batch files come from the session file's
 * name.
 */
#include "batch/batch_file_creator.h"

#include <gtest/gtest.h>

#include <string>

#include "base/rtti_util.h"
#include "logon/mysql_db_logon_option.h"
#include "platform/config_ini.h"
#include "platform/error.h"
#include "support/test_env.h"

namespace ferrox {
namespace {

using testing::ReadFileText;
using testing::ScopedHome;
using testing::TempDir;

const std::string kExe = "/opt/ferrox/bin/mysqlferrox";

/// What the stand-in dialog saw, and what its user does: edits nothing and presses "OK".
struct DialogRecord {
  int shown = 0;
  TBatchFileCreator* creator = nullptr;
  std::string sessionFile, logFile, batchFile, paramName;
};
// It is global so the dialog, which the registry creates by itself, can report to the test. SetUp
// resets it before each test.
DialogRecord record;

class TFakeBatchFileDlg : public TBatchFileCreateDialog {
 public:
  // Returns what Confirm reports, so Created is false and nothing is written when validation
  // fails.
  bool Execute(TBatchFileCreator& creator, TBatchOptions& options) override {
    ++record.shown;
    record.creator = &creator;
    record.sessionFile = options.SessionFile;
    record.logFile = options.LogFile;
    record.batchFile = options.BatchFile;
    record.paramName = options.SessionParamName;
    return options.Confirm().Created;
  }
};

/// The product's creator with the stand-in dialog in place of the window's.
class TFakeDialogCreator : public TLogonBatchFileCreator {
 public:
  using TLogonBatchFileCreator::TLogonBatchFileCreator;

 protected:
  // Overriding only the dialog class name replaces the dialog and keeps the rest of the creator's
  // behaviour.
  std::string DialogClassName() const override { return "UFakeBatchFileDlg.TFakeBatchFileDlg"; }
};

class LogonBatchFileCreator : public ::testing::Test {
 protected:
  void SetUp() override {
    // Registers the dialog under UFakeBatchFileDlg.TFakeBatchFileDlg, the name the override
    // returns.
    TRttiUtil::RegisterClass<TFakeBatchFileDlg>();
    record = {};
    // Both logons get filled-in credentials, so logon validation passes and only the file names
    // decide the outcome.
    source_.Username = target_.Username = "u";
    source_.Password = target_.Password = "p";
    source_.Server = target_.Server = "h";
    source_.Port = target_.Port = "3306";
  }

  ScopedHome home_;
  TempDir dir_;
  TMysqlDBLogonOption source_{kDefaultPassPhrase};
  TMysqlDBLogonOption target_{kDefaultPassPhrase};
};

TEST_F(LogonBatchFileCreator, NewOptionsCarryBothLogonsAndTheProgram) {
  TLogonBatchFileCreator creator(&source_, &target_, kExe);
  const auto options = creator.NewBatchOptions();
  auto* logonOptions = dynamic_cast<TLogonBatchOptions*>(options.get());
  ASSERT_NE(logonOptions, nullptr);
  EXPECT_EQ(logonOptions->SourceOptions(), &source_);
  EXPECT_EQ(logonOptions->TargetOptions(), &target_);
  EXPECT_EQ(options->ExeName, kExe);
  EXPECT_EQ(options->SessionParamName, "session");
  EXPECT_EQ(options->SessionFile, "");
  EXPECT_EQ(options->LogFile, "");
  EXPECT_EQ(options->BatchFile, "");
  EXPECT_EQ(creator.SessionFileLabel(), "Session File");
}

// Null logons are enough here, because deriving the names only swaps the session file's extension
// for .log and .sh.
TEST_F(LogonBatchFileCreator, OptionsFromASessionFileDeriveLogAndBatchNames) {
  TLogonBatchFileCreator creator(nullptr, nullptr, kExe);
  const auto options = creator.NewBatchOptions("/data/copy.uld");
  EXPECT_EQ(options->SessionFile, "/data/copy.uld");
  EXPECT_EQ(options->LogFile, "/data/copy.log");
  EXPECT_EQ(options->BatchFile, "/data/copy.sh");
}

// The kind word is compared without regard to case, and only the exact word task switches the
// label and the parameter name. The word tasks is treated as any other word.
TEST_F(LogonBatchFileCreator, TaskKindWordPassesTheFileAsTask) {
  TLogonBatchFileCreator creator(nullptr, nullptr, kExe);
  for (const std::string word : {"task", "Task", "TASK"}) {
    creator.KindWord = word;
    EXPECT_TRUE(creator.IsTaskKind()) << word;
    EXPECT_EQ(creator.SessionFileLabel(), "Task File");
    EXPECT_EQ(creator.NewBatchOptions("/d/a.uld")->SessionParamName, "task");
  }
  creator.KindWord = "tasks";
  EXPECT_FALSE(creator.IsTaskKind());
  EXPECT_EQ(creator.NewBatchOptions()->SessionParamName, "session");
}

// The dialog sees options already filled from the session file. Confirming them writes a script
// with session, logfile and report parameters, where the report name ends in .json.
TEST_F(LogonBatchFileCreator, CreateBatchFileShowsTheDialogOverPresetOptions) {
  TFakeDialogCreator creator(&source_, &target_, kExe);
  const std::string session = dir_.File("copy.uld");

  EXPECT_TRUE(creator.CreateBatchFile(session));

  EXPECT_EQ(record.shown, 1);
  EXPECT_EQ(record.creator, &creator);
  EXPECT_EQ(record.sessionFile, session);
  EXPECT_EQ(record.logFile, dir_.File("copy.log"));
  EXPECT_EQ(record.batchFile, dir_.File("copy.sh"));
  EXPECT_EQ(record.paramName, "session");
  EXPECT_EQ(ReadFileText(dir_.File("copy.sh")),
            "#!/bin/sh\n\"" + kExe + "\"  session=\"" + session + "\" logfile=\"" +
                dir_.File("copy.log") + "\" report=\"" + dir_.File("copy.json") + "\"\n");
}

// With no session file the options fail validation. The dialog is still shown once, but the
// directory stays empty.
TEST_F(LogonBatchFileCreator, CreateBatchFileWithEmptyFieldsCreatesNothingUntilFilled) {
  TFakeDialogCreator creator(&source_, &target_, kExe);
  EXPECT_FALSE(creator.CreateBatchFile());
  EXPECT_EQ(record.shown, 1);
  EXPECT_EQ(record.sessionFile, "");
  EXPECT_TRUE(std::filesystem::is_empty(dir_.Path()));
}

// No window dialog class is registered in the tests, so the lookup by name fails with the
// registry's usual unknown-class error.
TEST_F(LogonBatchFileCreator, DialogIsTheWindowsClassByName) {
  TLogonBatchFileCreator creator(nullptr, nullptr, kExe);
  try {
    creator.CreateBatchFile("/d/a.uld");
    FAIL() << "no dialog class is registered without the window";
  } catch (const Error& error) {
    EXPECT_EQ(std::string(error.what()),
              "Can not find class type: ULogonBatchFileCreateDlg.TLogonBatchFileCreateDlg");
  }
}

}  // namespace
}  // namespace ferrox
