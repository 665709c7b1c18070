/*
 * Drives the table-to-table conversion wizard through its four pages (Source, Target, Summary,
 * Convert) with GoogleTest and checks what a user would see and what reaches the target database.
 * The main fixture seeds a source and a target "people" table whose column names differ in case
 * and spelling, so name-based field mapping and NULL handling can be observed. ToTargetPage and
 * ToSummaryPage advance the pages in the order the wizard needs, and TargetRows flattens the
 * target table into one string to compare. Later tests save sessions, reopen them and run them
 * from the command line, stop a long run, compare the progress bar with its label, and check the
 * errors raised for a missing control and an unknown page role.
 */
#include "wizard/convert_wizard.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include "app/app.h"
#include "app/session_object_factory.h"
#include "base/global_store.h"
#include "dac/test_database.h"
#include "engine/convert_session.h"
#include "engine/progress_monitor.h"
#include "logon/db_logon.h"
#include "logon/db_object_factory.h"
#include "logon/mysql_db_logon_option.h"
#include "options/convert_rows_select_options.h"
#include "support/test_env.h"
#include "ui/create_table_dlg.h"
#include "ui/support/gui_test_support.h"
#include "wizard/convert_ui_package.h"
#include "wizard/execute_controller.h"
#include "wizard/qt_progress_controls.h"
#include "wizard/session_saver.h"
#include "wizard/session_view_configuration.h"
#include "wizard/wizard_object_factory.h"
#include "wizard_fixture.h"

namespace ferrox {
namespace {

using testing::WaitFor;

// Fixture for most tests. Every test starts on the Source page of a fresh "TableToTable" wizard
// over the tables created in SetUp.
class ConvertWizardTest : public testing::WizardTest {
 protected:
  void SetUp() override {
    // Source columns are id, Name and `a.b`. The target's ID, name and a_b differ in case and
    // spelling, so the mapping test can show which target field each one lands in.
    source_.Connection().ExecSQL(
        "CREATE TABLE people (id INT PRIMARY KEY, Name VARCHAR(20), `a.b` INT)");
    // Bob's `a.b` is NULL, so tests can check that a NULL value arrives as NULL and not as 0 or an
    // empty string.
    source_.Connection().ExecSQL(
        "INSERT INTO people VALUES (1, 'Ann', 10), (2, 'Bob', NULL), (3, 'Cy', 30)");
    target_.Connection().ExecSQL(
        "CREATE TABLE people (ID INT PRIMARY KEY, name VARCHAR(20), a_b INT)");
    // A second target table, so the target page's table list holds more than one choice.
    target_.Connection().ExecSQL("CREATE TABLE other (x INT)");
    // Runs last, after both databases hold their tables, so the wizard's table lists include them.
    Start("TableToTable");
  }

  // Source table "people", then on to the target page.
  void ToTargetPage() {
    // Choosing the table is what fills the preview grid and the target page, so it must come
    // before Next.
    Choose(wizard_->SourceDlg(), "cbbSourceTable", "people");
    Click(wizard_->SourceDlg(), "btnNext");
    // ASSERT stops the calling test here if Next was refused, so later steps never act on the
    // wrong page.
    ASSERT_TRUE(wizard_->DestDlg().isVisible());
  }

  // Source "people" into target "people" with a load type, on to the summary page.
  void ToSummaryPage(const QString& loadType) {
    ToTargetPage();
    // The load type must be set on the Target page before Next, because that page's validation
    // depends on it. Upsert also needs an update key, so callers passing "Upsert" would stop on
    // this page.
    Choose(wizard_->DestDlg(), "cbbLoadType", loadType);
    Click(wizard_->DestDlg(), "btnNext");
    ASSERT_TRUE(wizard_->SummaryDlg().isVisible());
  }

  // Builds one "ID:name:a_b" entry per target row, ordered by ID and joined by commas, with NULL
  // a_b shown as "null". For example, rows (1,'Ann',10) and (2,'Bob',NULL) give
  // "1:Ann:10,2:Bob:null".
  std::string TargetRows() {
    return target_.Connection().QueryScalar(
        "SELECT GROUP_CONCAT(CONCAT_WS(':', ID, name, IFNULL(a_b, 'null')) ORDER BY ID) "
        "FROM people");
  }
};

// Each page carries the same four-step list, with its own step selected and bold. Before any run,
// the Convert page's Stop and View buttons are disabled and the Source page hides Back.
TEST_F(ConvertWizardTest, PagesCarryTheStepListAndTheFirstPageHasNoBack) {
  const QStringList titles = {"Source", "Target", "Summary", "Convert"};
  ASSERT_EQ(wizard_->Pages().size(), 4u);
  for (int index = 0; index < 4; ++index) {
    TWizardDlg& page = *wizard_->Pages()[index];
    EXPECT_EQ(page.windowTitle(), titles[index]);
    EXPECT_EQ(page.StepPanel()->count(), 4);
    EXPECT_EQ(page.StepPanel()->currentRow(), index);
    // The page's index doubles as its row in the step list: page 2 (Summary) highlights row 2.
    EXPECT_TRUE(page.StepPanel()->item(index)->font().bold());
  }
  EXPECT_EQ(wizard_->Pages()[3]->StepPanel()->item(3)->toolTip(), "Convert Data");
  EXPECT_TRUE(wizard_->SourceDlg().isVisible());
  EXPECT_TRUE(Find<QPushButton>(wizard_->SourceDlg(), "btnBack").isHidden());
  EXPECT_FALSE(Find<QPushButton>(wizard_->ConvertDlg(), "btnStop").isEnabled());
  EXPECT_FALSE(Find<QPushButton>(wizard_->ConvertDlg(), "btnView").isEnabled());
}

TEST_F(ConvertWizardTest, SourceNextWithoutTableAsksForOneAndStays) {
  // The source schema defaults to the source test database's schema before the user touches it.
  EXPECT_EQ(Find<QComboBox>(wizard_->SourceDlg(), "cbbSourceSchema").currentText(),
            QString::fromStdString(source_.Schema()));
  // No table is chosen, so Next must show the prompt and leave the Source page in place.
  Click(wizard_->SourceDlg(), "btnNext");
  EXPECT_EQ(LastMessage(), "choice or input table name");
  EXPECT_TRUE(wizard_->SourceDlg().isVisible());
  EXPECT_FALSE(wizard_->DestDlg().isVisible());
}

// The preview grid has one header row of column names plus the three data rows. That makes row 0
// "Name" in column 2, row 1 Bob's predecessor "Ann", and row 3 the id 3.
TEST_F(ConvertWizardTest, ChosenTablePreviewsItsRowsAndTheTargetFollowsWithFieldsMappedByName) {
  ToTargetPage();
  auto& grid = Find<QTableWidget>(wizard_->SourceDlg(), "grdData");
  EXPECT_EQ(grid.rowCount(), 4);
  EXPECT_EQ(grid.item(0, 2)->text(), "Name");
  EXPECT_EQ(grid.item(3, 0)->text(), "3");
  EXPECT_EQ(grid.item(1, 2)->text(), "Ann");

  QWidget& dest = wizard_->DestDlg();
  // The target table defaults to the table with the source's name.
  EXPECT_EQ(Find<QComboBox>(dest, "cbbDestTable").currentText(), "people");
  auto& fields = Find<QTableWidget>(dest, "grdFields");
  ASSERT_EQ(fields.rowCount(), 3);
  const QStringList mapped = {"ID", "name", "a_b"};
  // Each source column maps to the target field whose name matches once case and the dot are set
  // aside, e.g. Name → name and `a.b` → a_b. Every field starts checked for copying.
  for (int row = 0; row < 3; ++row) {
    EXPECT_EQ(fields.item(row, 2)->text(), mapped[row]) << row;
    EXPECT_EQ(fields.item(row, 0)->checkState(), Qt::Checked) << row;
  }
  EXPECT_TRUE(fields.isColumnHidden(4));  // "NULLIF"
}

TEST_F(ConvertWizardTest, BackShowsTheSourcePageWithItsValues) {
  ToTargetPage();
  Click(wizard_->DestDlg(), "btnBack");
  EXPECT_TRUE(wizard_->SourceDlg().isVisible());
  EXPECT_FALSE(wizard_->DestDlg().isVisible());
  // Going back keeps the Source page's earlier choice instead of resetting it.
  EXPECT_EQ(Find<QComboBox>(wizard_->SourceDlg(), "cbbSourceTable").currentText(), "people");
}

// "New Table" on the target page builds the source table's own definition, as a run makes a
// missing target: ENUM and SET keep their members, NOT NULL, defaults and keys stay.
TEST_F(ConvertWizardTest, NewTableIsTheSourceTablesOwnDefinition) {
  // The film table mixes unsigned integers, ENUM, SET, NOT NULL with defaults, AUTO_INCREMENT and
  // a secondary key, so a copied definition that drops any of them shows up in the comparison
  // below.
  source_.Connection().ExecSQL(
      "CREATE TABLE film (id SMALLINT UNSIGNED NOT NULL AUTO_INCREMENT PRIMARY KEY, title "
      "VARCHAR(40) NOT NULL DEFAULT 'x', rating ENUM('G','PG','PG-13','R','NC-17') NOT NULL "
      "DEFAULT 'G', features SET('Trailers','Commentaries') NULL, length SMALLINT UNSIGNED NOT "
      "NULL, KEY idx_title (title))");
  Start("TableToTable");  // lists the new source table
  Choose(wizard_->SourceDlg(), "cbbSourceTable", "film");
  Click(wizard_->SourceDlg(), "btnNext");
  ASSERT_TRUE(wizard_->DestDlg().isVisible());

  bool created = false;
  // Clicking New Table opens the design dialog modally, so its handling is registered before the
  // click. Inside it, the handler for the SQL message window is registered before OK is pressed,
  // because that window opens while OK is still being handled.
  testing::WhenModalOpens([&](QWidget* dialog) {
    auto* design = dynamic_cast<TCreateTableDlg*>(dialog);
    ASSERT_NE(design, nullptr);
    // The design dialog fills its definition while busy. Pressing OK before that finishes could
    // create an incomplete table.
    EXPECT_TRUE(WaitFor([&] { return !design->IsBusy(); }));
    // The SQL message window that reports the statement.
    testing::WhenModalOpens([&](QWidget* message) {
      created = message->findChild<QLabel*>("txtMessage")->text() == "Table created.";
      message->findChild<QPushButton*>("btnClose")->click();
    });
    design->findChild<QPushButton*>("OKBtn")->click();
  });
  Click(wizard_->DestDlg(), "btnNewTable");
  // The flag is set only when the message window reports success, so a failed create makes this
  // wait time out.
  ASSERT_TRUE(WaitFor([&] { return created; }));

  // Describes the film table as one string per column (name|type|nullable|default or
  // '-'|key|extra), in column order and joined by "; ", taken from INFORMATION_SCHEMA for the
  // connection's current database.
  const auto definition = [](testing::TestDatabase& database) {
    return database.Connection().QueryScalar(
        "SELECT GROUP_CONCAT(CONCAT_WS('|', COLUMN_NAME, COLUMN_TYPE, IS_NULLABLE, "
        "IFNULL(COLUMN_DEFAULT, '-'), COLUMN_KEY, EXTRA) ORDER BY ORDINAL_POSITION SEPARATOR "
        "'; ') FROM INFORMATION_SCHEMA.COLUMNS WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME = "
        "'film'");
  };
  EXPECT_EQ(definition(target_), definition(source_));
  // The explicit ENUM check keeps the test from passing when both sides describe no table at all
  // and so compare equal.
  EXPECT_THAT(definition(target_),
              ::testing::HasSubstr("rating|enum('G','PG','PG-13','R','NC-17')|NO|'G'"));
}

TEST_F(ConvertWizardTest, TargetPageAsksForTableThenForUpdateKeyOnlyForKeyedLoads) {
  ToTargetPage();
  QWidget& dest = wizard_->DestDlg();
  // Index -1 clears the chosen table to trigger the "select table name" check.
  Find<QComboBox>(dest, "cbbDestTable").setCurrentIndex(-1);
  Click(dest, "btnNext");
  EXPECT_EQ(LastMessage(), "select table name");

  Choose(dest, "cbbDestTable", "people");
  // Upsert needs a key to match rows, so choosing it reveals the update key box. That box lists
  // ID, the target's primary key, first.
  Choose(dest, "cbbLoadType", "Upsert");
  EXPECT_TRUE(Find<QComboBox>(dest, "cbbUpdateKey").isVisibleTo(&dest));
  EXPECT_EQ(Find<QComboBox>(dest, "cbbUpdateKey").itemText(0), "ID");
  // The key box is shown but nothing is selected in it, so Next is refused with its own message.
  Click(dest, "btnNext");
  EXPECT_EQ(LastMessage(), "select update key");
  EXPECT_TRUE(dest.isVisible());

  // Append needs no key: the box hides again and Next goes straight to the Summary page.
  Choose(dest, "cbbLoadType", "Append");
  EXPECT_FALSE(Find<QComboBox>(dest, "cbbUpdateKey").isVisibleTo(&dest));
  Click(dest, "btnNext");
  EXPECT_TRUE(wizard_->SummaryDlg().isVisible());
}

TEST_F(ConvertWizardTest, FieldMapRefusesTwoColumnsIntoOneField) {
  ToTargetPage();
  QWidget& dest = wizard_->DestDlg();
  // Row 1 (Name) is pointed at ID, which row 0 already uses. The message numbers rows from 1, so
  // row index 1 is "field #2" and its clash is "field #1".
  Find<QTableWidget>(dest, "grdFields").item(1, 2)->setText("ID");
  Click(dest, "btnNext");
  EXPECT_EQ(LastMessage(), "field #2 should not same as field #1 please change it.");
  EXPECT_FALSE(wizard_->SummaryDlg().isVisible());
}

TEST_F(ConvertWizardTest, CancelOnAnyPageClosesEveryPageAndEndsTheWizard) {
  ToTargetPage();
  // Cancel is pressed before any run, and no message appears, so no save question is asked at this
  // stage.
  Click(wizard_->DestDlg(), "btnCancel");
  EXPECT_TRUE(wizard_->Ended());
  for (TWizardDlg* page : wizard_->Pages()) EXPECT_FALSE(page->isVisible());
  EXPECT_TRUE(messages_.shown.empty());
}

TEST_F(ConvertWizardTest, CopiesATableIntoATableDrivenThroughThePages) {
  ToTargetPage();
  // Next is pressed with the Target page's defaults, so this test covers the unchanged path.
  Click(wizard_->DestDlg(), "btnNext");
  QWidget& summary = wizard_->SummaryDlg();
  ASSERT_TRUE(summary.isVisible());
  EXPECT_TRUE(Find<QPlainTextEdit>(summary, "memSummary").toPlainText().contains("people"));
  // The summary preview's header row holds target field names, hence lowercase "name" where the
  // source has "Name".
  EXPECT_EQ(Find<QTableWidget>(summary, "grdPreview").item(0, 2)->text(), "name");

  Click(summary, "btnNext");
  QWidget& convert = wizard_->ConvertDlg();
  EXPECT_TRUE(convert.isVisible());
  // Close becomes enabled only when the run ends, so this wait marks completion. Stop must then be
  // disabled again and View enabled.
  ASSERT_TRUE(WaitFor([&] { return Find<QPushButton>(convert, "btnClose").isEnabled(); }));
  EXPECT_FALSE(Find<QPushButton>(convert, "btnStop").isEnabled());
  EXPECT_TRUE(Find<QPushButton>(convert, "btnView").isEnabled());
  EXPECT_EQ(target_.Connection().QueryScalar("SELECT COUNT(*) FROM people"), "3");
  EXPECT_EQ(target_.Connection().QueryScalar("SELECT a_b FROM people WHERE ID = 3"), "30");
  // Exactly one row, Bob's, has NULL a_b, so the NULL survived the copy.
  EXPECT_EQ(target_.Connection().QueryScalar("SELECT COUNT(*) FROM people WHERE a_b IS NULL"), "1");
  EXPECT_TRUE(Find<QPlainTextEdit>(convert, "memOutput").toPlainText().contains("Converting..."));
}

TEST_F(ConvertWizardTest, UpsertOnTheKeyUpdatesKnownRowsAndAddsTheOthers) {
  // Row 1 already exists with other values and row 7 exists only in the target. After the upsert,
  // row 1 takes the source values, rows 2 and 3 are added and row 7 is left untouched:
  // "1:Ann:10,2:Bob:null,3:Cy:30,7:Keep:7".
  target_.Connection().ExecSQL("INSERT INTO people VALUES (1, 'Old', 99), (7, 'Keep', 7)");
  ToTargetPage();
  Choose(wizard_->DestDlg(), "cbbLoadType", "Upsert");
  Choose(wizard_->DestDlg(), "cbbUpdateKey", "ID");
  Click(wizard_->DestDlg(), "btnNext");
  RunFromSummary();
  EXPECT_EQ(TargetRows(), "1:Ann:10,2:Bob:null,3:Cy:30,7:Keep:7");
}

TEST_F(ConvertWizardTest, APartOfTheRowsSkipsAndCountsAsChosenOnTheSummaryPage) {
  ToSummaryPage("Append");
  QWidget& summary = wizard_->SummaryDlg();
  // The skip field appears only once "Part" is chosen.
  EXPECT_FALSE(Find<QSpinBox>(summary, "edtSkipRows").isVisibleTo(&summary));
  Choose(summary, "cbbConvertRows", "Part");
  EXPECT_TRUE(Find<QSpinBox>(summary, "edtSkipRows").isVisibleTo(&summary));
  // With rows 1, 2 and 3 in the source, skipping 1 and converting 1 copies only row 2, which the
  // expected string confirms.
  Find<QSpinBox>(summary, "edtConvertRows").setValue(1);
  Find<QSpinBox>(summary, "edtSkipRows").setValue(1);
  RunFromSummary();
  EXPECT_EQ(TargetRows(), "2:Bob:null");
}

TEST_F(ConvertWizardTest, VerifyAfterCopyComparesTheTargetAndSaysSoInTheOutput) {
  ToSummaryPage("Append");
  // Verification shows up both in the run output, as a row count, and in the session's misc
  // options, which the run reads.
  Find<QCheckBox>(wizard_->SummaryDlg(), "chkVerify").setChecked(true);
  RunFromSummary();
  const QString output = Find<QPlainTextEdit>(wizard_->ConvertDlg(), "memOutput").toPlainText();
  EXPECT_TRUE(output.contains("verified (3 rows")) << output.toStdString();
  EXPECT_TRUE(wizard_->Session().MiscOptions().Verify);
}

TEST_F(ConvertWizardTest, CopyOnlyTheDifferencesIsSavedWithTheSessionAndRunsFromTheCommandLine) {
  // Replace with differences only: the target starts empty, so the first run inserts all 3 rows
  // and updates or deletes nothing.
  ToSummaryPage("Replace");
  Find<QCheckBox>(wizard_->SummaryDlg(), "chkDifferencesOnly").setChecked(true);
  RunFromSummary();
  const QString output = Find<QPlainTextEdit>(wizard_->ConvertDlg(), "memOutput").toPlainText();
  EXPECT_TRUE(output.contains("3 rows inserted, 0 updated, 0 deleted")) << output.toStdString();
  const std::string file = dir_.File("people.uld");
  SaveSessionAs(file);
  // The saved session file stores the switch as the line "DifferencesOnly=1".
  EXPECT_NE(testing::ReadFileText(file).find("DifferencesOnly=1"), std::string::npos);

  Open("TableToTable", file);
  // Reopening restores this switch and leaves the separate Compare Only switch off.
  EXPECT_TRUE(Find<QCheckBox>(wizard_->SummaryDlg(), "chkDifferencesOnly").isChecked());
  EXPECT_FALSE(Find<QCheckBox>(wizard_->SummaryDlg(), "chkCompareOnly").isChecked());
  // Row 2 now differs on the source and row 9 exists only on the target. The command-line run must
  // update 1 row, delete 1 and insert none, leaving the target equal to the source.
  source_.Connection().ExecSQL("UPDATE people SET Name = 'Bo' WHERE id = 2");
  target_.Connection().ExecSQL("INSERT INTO people VALUES (9, 'Gone', 9)");
  const testing::ProgramRun run = RunSession(file);
  const std::string log = testing::ReadFileText(dir_.File("run.log"));
  // The run's log is attached to every failure here, since the exit status alone does not say what
  // went wrong.
  EXPECT_EQ(run.ExitStatus, 0) << log;
  EXPECT_NE(log.find("0 rows inserted, 1 updated, 1 deleted"), std::string::npos) << log;
  EXPECT_EQ(TargetRows(), "1:Ann:10,2:Bo:null,3:Cy:30");
}

TEST_F(ConvertWizardTest, CompareOnlyListsTheRowsAndWritesNothing) {
  ToSummaryPage("Replace");
  Find<QCheckBox>(wizard_->SummaryDlg(), "chkCompareOnly").setChecked(true);
  RunFromSummary();
  const QString output = Find<QPlainTextEdit>(wizard_->ConvertDlg(), "memOutput").toPlainText();
  // The listing names the source key column as written in the source table (`id`) and lists the
  // key values of the rows to insert.
  EXPECT_TRUE(output.contains("Rows to insert: 3 (`id` 1, 2, 3)")) << output.toStdString();
  EXPECT_TRUE(output.contains("3 rows to insert, 0 to update, 0 to delete"))
      << output.toStdString();
  EXPECT_TRUE(wizard_->Session().MiscOptions().CompareOnly);
  // Compare Only writes nothing: the empty target stays empty.
  EXPECT_EQ(target_.Connection().QueryScalar("SELECT COUNT(*) FROM people"), "0");
}

TEST_F(ConvertWizardTest, ASavedSessionReopensOnTheSummaryPageWithEveryPageFilled) {
  ToSummaryPage("Replace");
  QWidget& summary = wizard_->SummaryDlg();
  // Options on several pages are changed before saving, so the reopen checks below cover the
  // Source, Target and Summary pages.
  Choose(summary, "cbbConvertRows", "Part");
  Find<QSpinBox>(summary, "edtConvertRows").setValue(2);
  Find<QSpinBox>(summary, "edtErrorsToAllow").setValue(7);
  Find<QCheckBox>(summary, "chkVerify").setChecked(true);
  RunFromSummary();
  const std::string file = dir_.File("people.uld");
  SaveSessionAs(file);
  ASSERT_TRUE(std::filesystem::exists(file));

  Open("TableToTable", file);
  // A reopened session lands directly on the Summary page, and its summary text names the session
  // file.
  ASSERT_TRUE(wizard_->SummaryDlg().isVisible());
  EXPECT_TRUE(Find<QPlainTextEdit>(wizard_->SummaryDlg(), "memSummary")
                  .toPlainText()
                  .contains(QString::fromStdString(file)));
  EXPECT_EQ(Find<QComboBox>(wizard_->SourceDlg(), "cbbSourceTable").currentText(), "people");
  EXPECT_EQ(Find<QComboBox>(wizard_->DestDlg(), "cbbDestTable").currentText(), "people");
  EXPECT_EQ(Find<QComboBox>(wizard_->DestDlg(), "cbbLoadType").currentText(), "Replace");
  auto& fields = Find<QTableWidget>(wizard_->DestDlg(), "grdFields");
  ASSERT_EQ(fields.rowCount(), 3);
  EXPECT_EQ(fields.item(2, 2)->text(), "a_b");
  EXPECT_EQ(Find<QComboBox>(wizard_->SummaryDlg(), "cbbConvertRows").currentText(), "Part");
  EXPECT_EQ(Find<QSpinBox>(wizard_->SummaryDlg(), "edtConvertRows").value(), 2);
  EXPECT_EQ(Find<QSpinBox>(wizard_->SummaryDlg(), "edtErrorsToAllow").value(), 7);
  EXPECT_TRUE(Find<QCheckBox>(wizard_->SummaryDlg(), "chkVerify").isChecked());

  // Unchanged since it was loaded: closing asks nothing.
  messages_.shown.clear();
  Click(wizard_->SummaryDlg(), "btnCancel");
  EXPECT_TRUE(wizard_->Ended());
  EXPECT_TRUE(messages_.shown.empty()) << LastMessage().toStdString();
}

TEST_F(ConvertWizardTest, ClosingAnUnsavedSessionAsksAndNoClosesWithoutSaving) {
  ToSummaryPage("Append");
  RunFromSummary();
  // The queued answer is No to the next confirmation, so closing must still end the wizard without
  // saving.
  messages_.confirmAnswers = {false};
  Click(wizard_->ConvertDlg(), "btnClose");
  ASSERT_FALSE(messages_.shown.empty());
  EXPECT_EQ(messages_.shown.back().Kind, "question");
  // The question quotes the session's summary after its first line, which starts with "From : ".
  EXPECT_TRUE(LastMessage().startsWith("Save changed session now?\nFrom : "));
  EXPECT_TRUE(wizard_->Ended());
}

TEST_F(ConvertWizardTest, YesSavesABareNameInTheDocumentsFolderAfterRefusingAnEmptyOne) {
  ToSummaryPage("Append");
  RunFromSummary();
  QString refusal;
  // Both OK clicks happen in one modal handler. The whitespace-only name is refused with a message
  // and the dialog stays open, so the second name can be entered in the same dialog.
  testing::WhenModalOpens([&](QWidget* dialog) {
    Find<QLineEdit>(*dialog, "edtFileName").setText("  ");
    Click(*dialog, "btnOK");
    refusal = LastMessage();
    Find<QLineEdit>(*dialog, "edtFileName").setText("nightly people");
    Click(*dialog, "btnOK");
  });
  Click(wizard_->ConvertDlg(), "btnClose");
  EXPECT_EQ(refusal, "Please choose/enter Session file.");
  EXPECT_TRUE(wizard_->Ended());
  // A bare name is saved under Documents/MysqlFerrox in the test's home folder, with its space
  // turned into an underscore and ".uld" added.
  const auto saved = home_.Path() / "Documents" / "MysqlFerrox" / "nightly_people.uld";
  EXPECT_TRUE(std::filesystem::exists(saved)) << saved;
}

TEST_F(ConvertWizardTest, SaveAndMakeBatchFileGoesOnToTheBatchFileDialogForTheSavedSession) {
  ToSummaryPage("Append");
  RunFromSummary();
  const std::string file = dir_.File("people.uld");
  QString presetSession;
  QString presetScript;
  // The save dialog first, then (once it has closed) the batch file dialog.
  auto* poll = new QTimer(&wizard_->ConvertDlg());
  // A 20 second limit for the whole exchange.
  const QDeadlineTimer deadline(20000);
  // The timer fires inside the modal loop that Click below blocks in. Each tick either fills the
  // save dialog, reads and cancels the batch dialog, or gives up once the deadline passes.
  QObject::connect(poll, &QTimer::timeout, [&, poll, deadline] {
    QWidget* modal = QApplication::activeModalWidget();
    if (deadline.hasExpired()) {  // a dialog that never came: fail instead of waiting forever
      poll->stop();
      if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->reject();
    } else if (modal && modal->objectName() == "SessionSaveDlg") {
      Find<QLineEdit>(*modal, "edtFileName").setText(QString::fromStdString(file));
      // Save and Make Batch saves the session and then opens the batch file dialog, which the next
      // branch reads.
      Click(*modal, "btnSaveAndMakeBatch");
    } else if (modal && modal->objectName() == "LogonBatchFileCreateDlg") {
      poll->stop();
      presetSession = Find<QLineEdit>(*modal, "edtSessionFile").text();
      presetScript = Find<QLineEdit>(*modal, "edtBatchFile").text();
      Click(*modal, "btnCancel");
    }
  });
  // A 20 ms interval keeps each dialog open only briefly while it waits to be handled.
  poll->start(20);
  Click(wizard_->ConvertDlg(), "btnSaveConfig");
  EXPECT_TRUE(std::filesystem::exists(file));
  EXPECT_EQ(presetSession.toStdString(), file);
  // The batch script name comes from the session file's name: people.uld gives people.sh in the
  // same folder.
  EXPECT_EQ(presetScript.toStdString(), dir_.File("people.sh"));
}

// The summary page's log file button and the save dialog's session file button put the chosen
// file in their field, each asking for a file to write.
TEST_F(ConvertWizardTest, LogAndSessionFileButtonsPutTheChosenFileInTheirFields) {
  ToSummaryPage("Append");
  // The save dialog is built directly on the wizard's session, so its Browse button can be tested
  // without the close flow. Its preset name gives the browse question a starting file.
  TSessionSaveDlg saveDialog(wizard_->Session(), &wizard_->ConvertDlg());
  Find<QLineEdit>(saveDialog, "edtFileName").setText(QString::fromStdString(dir_.File("old.uld")));
  // Each case gives the page, the button, the field it fills, the file question the button must
  // ask (caption, filter and default suffix), and the file the stubbed answer returns.
  const struct {
    QWidget* Root;
    const char* Button;
    const char* Field;
    TFileQuestion Asks;
    std::string Chosen;
  } cases[] = {
      {&wizard_->SummaryDlg(),
       "btnLogFile",
       "edtLogFile",
       {.Caption = "Log File", .Filter = "Log files (*.log);;All files (*)"},
       dir_.File("chosen.log")},
      {&wizard_->SummaryDlg(),
       "btnReportFile",
       "edtReportFile",
       {.Caption = "Report File",
        .Filter = "JSON files (*.json);;All files (*)",
        .DefaultSuffix = "json"},
       dir_.File("chosen.json")},
      {&saveDialog,
       "btnBrowse",
       "edtFileName",
       {.Caption = "Save Session",
        .Filter = "Import From Table Session(*.uld)",
        .DefaultSuffix = "uld"},
       dir_.File("chosen.uld")},
  };
  for (const auto& c : cases) {
    // "save" marks each button as asking for a file to write, not one to open.
    testing::CheckFileButton(*c.Root, c.Button, c.Field, "save", c.Asks,
                             QString::fromStdString(c.Chosen));
  }
  // The chosen log file was checked as writable like a typed one.
  EXPECT_TRUE(messages_.shown.empty()) << LastMessage().toStdString();
}

// The log file is typed like any other field: the run writes to it and the session keeps it.
TEST_F(ConvertWizardTest, ATypedLogFileIsUsedAndSaved) {
  ToSummaryPage("Append");
  auto& logBox = Find<QLineEdit>(wizard_->SummaryDlg(), "edtLogFile");
  const std::string logFile = dir_.File("typed.log");
  // Selecting everything first makes the typed keys replace the default text instead of being
  // appended to it.
  logBox.selectAll();
  QTest::keyClicks(&logBox, QString::fromStdString(logFile));
  // Return ends editing the way a user would, which is what makes the page take the typed path.
  QTest::keyClick(&logBox, Qt::Key_Return);
  EXPECT_EQ(logBox.text().toStdString(), logFile);
  EXPECT_TRUE(messages_.shown.empty()) << LastMessage().toStdString();
  RunFromSummary();
  // Each log line starts with a bracketed prefix, so the match begins at "] ".
  EXPECT_THAT(testing::ReadFileText(logFile), ::testing::HasSubstr("] Total Convert Records: 3"));
  const std::string session = dir_.File("typed.uld");
  SaveSessionAs(session);
  // The session stores the path as a "LogFile=" line.
  EXPECT_THAT(testing::ReadFileText(session), ::testing::HasSubstr("LogFile=" + logFile));
}

// The summary page's report file: the window's run names both servers in its output and writes
// the report, and the session keeps the file and the FailOnEmpty switch.
TEST_F(ConvertWizardTest, AReportFileOnTheSummaryPageIsWrittenByTheRunAndSaved) {
  ToSummaryPage("Append");
  const std::string report = dir_.File("run.json");
  // FailOnEmpty is switched on as well, so the saved session can be checked for it. The run still
  // succeeds here because 3 rows are copied.
  Find<QLineEdit>(wizard_->SummaryDlg(), "edtReportFile").setText(QString::fromStdString(report));
  Find<QCheckBox>(wizard_->SummaryDlg(), "chkFailOnEmpty").setChecked(true);
  RunFromSummary();
  const QString output = Find<QPlainTextEdit>(wizard_->ConvertDlg(), "memOutput").toPlainText();
  EXPECT_TRUE(output.contains("Source server: ")) << output.toStdString();
  EXPECT_TRUE(output.contains("Target server: ")) << output.toStdString();
  // The report is JSON. Its single item records the 3 rows written, and both server sections are
  // objects.
  const auto document = nlohmann::json::parse(testing::ReadFileText(report));
  EXPECT_EQ(document["exit_status"], 0);
  EXPECT_TRUE(document["source"].is_object());
  EXPECT_TRUE(document["target"].is_object());
  ASSERT_EQ(document["items"].size(), 1u);
  EXPECT_EQ(document["items"][0]["rows_written"], 3);

  const std::string session = dir_.File("reported.uld");
  SaveSessionAs(session);
  const std::string text = testing::ReadFileText(session);
  EXPECT_THAT(text, ::testing::HasSubstr("ReportFile=" + report));
  EXPECT_THAT(text, ::testing::HasSubstr("FailOnEmpty=1"));
  // Reopening restores both the report path and the FailOnEmpty switch onto the Summary page.
  Open("TableToTable", session);
  EXPECT_EQ(Find<QLineEdit>(wizard_->SummaryDlg(), "edtReportFile").text().toStdString(), report);
  EXPECT_TRUE(Find<QCheckBox>(wizard_->SummaryDlg(), "chkFailOnEmpty").isChecked());
}

// A reopened session's summary says what it copies, as the summary of a new session does.
TEST_F(ConvertWizardTest, AReopenedSessionsSummaryShowsWhatItCopies) {
  ToSummaryPage("Append");
  // This is the summary of a new, unsaved session. A reopened one must begin with the same text
  // and add the session file.
  const QString described = Find<QPlainTextEdit>(wizard_->SummaryDlg(), "memSummary").toPlainText();
  ASSERT_TRUE(described.startsWith("From : ")) << described.toStdString();
  RunFromSummary();
  const std::string file = dir_.File("people.uld");
  SaveSessionAs(file);

  Open("TableToTable", file);
  const QString reopened = Find<QPlainTextEdit>(wizard_->SummaryDlg(), "memSummary").toPlainText();
  EXPECT_TRUE(reopened.startsWith(described)) << reopened.toStdString();
  EXPECT_TRUE(reopened.contains(QString::fromStdString(file)));
}

// The first save of a session makes no backup; a later save backs up the whole earlier file.
TEST_F(ConvertWizardTest, OnlyAnEarlierFileIsBackedUpAndWhole) {
  ToSummaryPage("Append");
  RunFromSummary();
  const std::string file = dir_.File("people.uld");
  SaveSessionAs(file);
  // No earlier file exists at the first save, so no ".bak" is made.
  EXPECT_FALSE(std::filesystem::exists(file + ".bak"));
  const std::string first = testing::ReadFileText(file);
  ASSERT_GT(first.size(), 100u);

  // Back returns from the Convert page to the Summary page. Changing the allowed errors makes the
  // second save differ from the first.
  Click(wizard_->ConvertDlg(), "btnBack");
  Find<QSpinBox>(wizard_->SummaryDlg(), "edtErrorsToAllow").setValue(5);
  RunFromSummary();
  SaveSessionAs(file);
  ASSERT_TRUE(std::filesystem::exists(file + ".bak"));
  // The backup must hold the whole first file, byte for byte, while the file itself holds the new
  // settings.
  EXPECT_EQ(testing::ReadFileText(file + ".bak"), first);
  EXPECT_NE(testing::ReadFileText(file), first);
}

// Enough rows that the copy is still running when Stop is pressed.
class StoppedWizardTest : public testing::WizardTest {
 protected:
  // Enough rows that the copy is still running when Stop is pressed after the first progress.
  static constexpr int kRows = 400000;
  void SetUp() override {
    for (auto* database : {&source_, &target_}) {
      database->Connection().ExecSQL("CREATE TABLE big (id INT PRIMARY KEY, v VARCHAR(20))");
    }
    source_.Connection().ExecSQL(
        "INSERT INTO big SELECT seq, CONCAT('value ', seq) FROM seq_1_to_" + std::to_string(kRows));
    Start("TableToTable");
  }
};

// A stopped run does not end as a finished one: the page and the log say who stopped it and
// how many rows the target holds.
TEST_F(StoppedWizardTest, StopEndsTheRunEarlyAndSaysSo) {
  Choose(wizard_->SourceDlg(), "cbbSourceTable", "big");
  Click(wizard_->SourceDlg(), "btnNext");
  // The Target page's defaults are taken as they stand.
  Click(wizard_->DestDlg(), "btnNext");
  const std::string logFile = dir_.File("stopped.log");
  auto& logBox = Find<QLineEdit>(wizard_->SummaryDlg(), "edtLogFile");
  logBox.setText(QString::fromStdString(logFile));
  // setText alone does not emit editingFinished, so the signal is raised by hand so the page takes
  // the log path before the run.
  emit logBox.editingFinished();
  Click(wizard_->SummaryDlg(), "btnNext");
  QWidget& convert = wizard_->ConvertDlg();
  auto& stop = Find<QPushButton>(convert, "btnStop");
  // Waiting for the bar to move makes sure the run has started. Otherwise Stop could land before
  // any rows or after the end.
  ASSERT_TRUE(WaitFor([&] { return Find<QProgressBar>(convert, "pbConvert").value() > 0; }));
  ASSERT_TRUE(stop.isEnabled());
  stop.click();
  ASSERT_TRUE(WaitFor([&] { return Find<QPushButton>(convert, "btnClose").isEnabled(); }));
  // Close is enabled first, then Stop's disabling is awaited separately, so the test does not
  // depend on which happens first.
  ASSERT_TRUE(WaitFor([&] { return !stop.isEnabled(); }));
  const std::string held = target_.Connection().QueryScalar("SELECT COUNT(*) FROM big");
  // Fewer than kRows rows in the target shows the stop took effect mid-copy.
  EXPECT_LT(std::stoll(held), kRows);
  const QString stopped =
      QString::fromStdString("Stopped by the user after " + held + " rows; the target holds them.");
  const QString output = Find<QPlainTextEdit>(convert, "memOutput").toPlainText();
  EXPECT_TRUE(output.endsWith(stopped)) << output.toStdString();
  // A stopped run must not also report the normal end line, either on the page or in the log.
  EXPECT_FALSE(output.contains("End Convert")) << output.toStdString();
  const QString log = QString::fromStdString(testing::ReadFileText(logFile));
  // In the log the message sits after the bracketed prefix and ends in CRLF.
  EXPECT_TRUE(log.contains("] " + stopped + "\r\n")) << log.toStdString();
  EXPECT_FALSE(log.contains("End Convert"));
}

// The page shows one percentage for the bar and its label, whatever the rounding.
struct PercentCase {
  // Progress position passed to the monitor, in the same units as Max.
  long long Position;
  // Value given to SetMax. The case with position 0 checks that the display starts with one
  // number.
  long long Max;
};

class ProgressNumberTest : public testing::WizardTest,
                           public ::testing::WithParamInterface<PercentCase> {};

TEST_P(ProgressNumberTest, TheBarAndItsLabelShowOneNumber) {
  Start("TableToTable");
  QWidget& convert = wizard_->ConvertDlg();
  auto& bar = Find<QProgressBar>(convert, "pbConvert");
  auto& label = Find<QLabel>(convert, "lblPercent");
  // The monitor is wired only to the bar and the percent label. The two other controls are passed
  // as null.
  TQtProgressBarControl barControl(&bar);
  TQtLabelControl labelControl(&label);
  TGUIProgressMonitor monitor;
  monitor.SetControls(&barControl, nullptr, &labelControl, nullptr);
  monitor.SetMax(GetParam().Max);
  monitor.Progress(GetParam().Position);
  // Processing events lets any queued widget updates land before the texts are read.
  QCoreApplication::processEvents();

  QStringList shown;
  // Spaces are removed and duplicates dropped, so "52 %" and "52%" count as one. For 2 of 3 (66.67
  // percent), a bar showing 67 and a label showing 66 would leave two entries and fail.
  if (bar.isTextVisible()) shown << bar.text().remove(' ');
  if (!label.text().isEmpty()) shown << label.text().remove(' ');
  shown.removeDuplicates();
  EXPECT_EQ(shown.size(), 1) << shown.join(" | ").toStdString();
  // The bar holds the raw position, not a percentage.
  EXPECT_EQ(bar.value(), GetParam().Position);
}

INSTANTIATE_TEST_SUITE_P(Rounding, ProgressNumberTest,
                         ::testing::Values(PercentCase{516, 1000}, PercentCase{2, 3},
                                           PercentCase{999, 1000}, PercentCase{0, 7}));

TEST_F(ConvertWizardTest, AMissingControlNamesItAndThePage) {
  QWidget page;
  page.setObjectName("EmptyDlg");
  // Attaching to a page with no child controls fails at the first control looked up. The message
  // names that control and the page's object name.
  TTableDestUIPackage package;
  try {
    package.AttachTo(&page);
    FAIL() << "no error";
  } catch (const std::exception& error) {
    EXPECT_STREQ(error.what(), "Can not find 'lblDestSchema' in 'EmptyDlg'");
  }
}

TEST_F(ConvertWizardTest, AnUnknownPageRoleIsRefused) {
  try {
    // "Table" with the role "Map" is not a known pair, so the factory throws an error naming both
    // parts as given.
    TWizardObjectFactory().NewWizardDialog("Table", "Map");
    FAIL() << "no error";
  } catch (const std::exception& error) {
    EXPECT_STREQ(error.what(), "Error ItemType/DlgType: Table/Map");
  }
}

}  // namespace
}  // namespace ferrox
