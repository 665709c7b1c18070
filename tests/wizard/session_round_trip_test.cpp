/*
 * Checks that sessions move both ways between the wizard and the command line, using a stock table
 * that holds decimals, dates, nulls and a non-ASCII label. One test runs the wizard, saves the
 * session, runs that file through the command-line program over a changed target, and expects the
 * same rows. Another writes a session file by hand, runs it from the command line, opens it in the
 * wizard, checks every control, and reruns it there. NullWordTest checks that the text NULL in any
 * letter case stays text through the wizard's run and through the command line's run of the saved
 * session.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include <QComboBox>
#include <QTableWidget>

#include "program_runner.h"
#include "support/test_env.h"
#include "wizard_fixture.h"

namespace ferrox {
namespace {

// Sessions go both ways between the window and the command line.
class SessionRoundTripTest : public testing::WizardTest {
 protected:
  void SetUp() override {
    source_.Connection().ExecSQL(
        "CREATE TABLE stock (sku INT PRIMARY KEY, label VARCHAR(20), qty DECIMAL(8,2), "
        "seen DATE)");
    source_.Connection().ExecSQL(
        "INSERT INTO stock VALUES (1, 'bolt', 10.5, '2026-01-02'), (2, 'nut', NULL, NULL), "
        "(3, 'wäsher', 0, '1999-12-31')");
    // The target table matches the source column for column, so no field mapping is needed.
    target_.Connection().ExecSQL(
        "CREATE TABLE stock (sku INT PRIMARY KEY, label VARCHAR(20), qty DECIMAL(8,2), "
        "seen DATE)");
  }

  std::string TargetRows() {
    return target_.Connection().QueryScalar(
        "SELECT GROUP_CONCAT(CONCAT_WS('|', sku, label, IFNULL(qty, 'null'), "
        "IFNULL(seen, 'null')) ORDER BY sku) FROM stock");
  }
};

TEST_F(SessionRoundTripTest, ASessionSavedInTheWizardRunsFromTheCommandLineAlike) {
  Start("TableToTable");
  Choose(wizard_->SourceDlg(), "cbbSourceTable", "stock");
  Click(wizard_->SourceDlg(), "btnNext");
  Choose(wizard_->DestDlg(), "cbbLoadType", "Replace");
  Click(wizard_->DestDlg(), "btnNext");
  RunFromSummary();
  const std::string byWizard = TargetRows();
  // DECIMAL(8,2) shows 10.5 as 10.50 and 0 as 0.00; the label with an umlaut must round-trip
  // unchanged.
  ASSERT_EQ(byWizard, "1|bolt|10.50|2026-01-02,2|nut|null|null,3|wäsher|0.00|1999-12-31");
  const std::string file = dir_.File("stock.uld");
  SaveSessionAs(file);

  // The target is cleared and seeded with a stale row, so matching rows afterwards show the
  // command-line run did the same Replace.
  target_.Connection().ExecSQL("DELETE FROM stock");
  target_.Connection().ExecSQL("INSERT INTO stock VALUES (9, 'stale', 1, NULL)");
  const testing::ProgramRun run = RunSession(file);
  EXPECT_EQ(run.ExitStatus, 0) << run.Output;
  EXPECT_EQ(TargetRows(), byWizard);
}

TEST_F(SessionRoundTripTest, ASessionWrittenForTheCommandLineOpensWithEveryControlSet) {
  const std::string file = dir_.File("written.uld");
  // A session written by hand in the file format: load type 3 with update key sku, and only part
  // of the rows (LoadRows=2).
  testing::WriteFileText(file,
                         "[Load]\nConvertType=TableToTable\nSourceType=Table\n"
                         "DestType=Table\nSourceSchema=" +
                             source_.Schema() +
                             "\nSourceTable=stock\nDestSchema=" + target_.Schema() +
                             "\nDestTable=stock\nLoadType=3\n"
                             "UpdateKey=sku\nLoadRowsType=Part\nLoadRows=2\n");
  // The command line's result becomes the reference for the wizard's own run of the same file.
  ASSERT_EQ(RunSession(file).ExitStatus, 0);
  const std::string byCommandLine = TargetRows();

  Open("TableToTable", file);
  ASSERT_TRUE(wizard_->SummaryDlg().isVisible());
  EXPECT_EQ(Find<QComboBox>(wizard_->SourceDlg(), "cbbSourceSchema").currentText(),
            QString::fromStdString(source_.Schema()));
  EXPECT_EQ(Find<QComboBox>(wizard_->SourceDlg(), "cbbSourceTable").currentText(), "stock");
  EXPECT_EQ(Find<QComboBox>(wizard_->DestDlg(), "cbbDestSchema").currentText(),
            QString::fromStdString(target_.Schema()));
  EXPECT_EQ(Find<QComboBox>(wizard_->DestDlg(), "cbbDestTable").currentText(), "stock");
  // The numeric load type 3 is shown in the wizard as Upsert.
  EXPECT_EQ(Find<QComboBox>(wizard_->DestDlg(), "cbbLoadType").currentText(), "Upsert");
  EXPECT_EQ(Find<QComboBox>(wizard_->DestDlg(), "cbbUpdateKey").currentText(), "sku");
  auto& fields = Find<QTableWidget>(wizard_->DestDlg(), "grdFields");
  ASSERT_EQ(fields.rowCount(), 4);
  EXPECT_EQ(fields.item(3, 2)->text(), "seen");
  EXPECT_EQ(Find<QComboBox>(wizard_->SummaryDlg(), "cbbConvertRows").currentText(), "Part");

  // The wizard's own run of the opened session leaves what the command line left.
  target_.Connection().ExecSQL("DELETE FROM stock");
  // Runs on the emptied table that the previous line left, so the same rows must come back.
  RunFromSummary();
  EXPECT_EQ(TargetRows(), byCommandLine);
}

// A database value is copied as it is: a text column holding the word NULL is text, not a
// null, in the wizard's own run and in the command line's run of the session it saved.
class NullWordTest : public testing::WizardTest {
 protected:
  void SetUp() override {
    for (auto* side : {&source_, &target_}) {
      // Both sides get the same words table, so the field map pairs each column with its own name.
      side->Connection().ExecSQL(
          "CREATE TABLE words (id INT PRIMARY KEY, word VARCHAR(10), note VARCHAR(10))");
    }
    // Mixes the word NULL in three letter cases with a real null (row 2's note) and an empty
    // string (row 3's note).
    source_.Connection().ExecSQL(
        "INSERT INTO words VALUES (1, 'NULL', 'null'), (2, 'null', NULL), (3, 'Null', '')");
  }

  std::string TargetRows() {
    return target_.Connection().QueryScalar(
        "SELECT GROUP_CONCAT(CONCAT_WS('|', id, IFNULL(word, '<nul>'), IFNULL(note, '<nul>')) "
        "ORDER BY id) FROM words");
  }

  void ToTargetPage() {
    Start("TableToTable");
    Choose(wizard_->SourceDlg(), "cbbSourceTable", "words");
    Click(wizard_->SourceDlg(), "btnNext");
    ASSERT_TRUE(wizard_->DestDlg().isVisible());
  }
};

TEST_F(NullWordTest, TheFieldMapOffersNoNullIfText) {
  ToTargetPage();
  auto& fields = Find<QTableWidget>(wizard_->DestDlg(), "grdFields");
  ASSERT_EQ(fields.rowCount(), 3);
  for (int row = 0; row < fields.rowCount(); ++row) {
    // Each column maps to the column of the same name, and column 4 stays empty for every row.
    EXPECT_EQ(fields.item(row, 2)->text(), fields.item(row, 1)->text()) << row;
    EXPECT_EQ(fields.item(row, 4)->text(), "") << row;  // "NULLIF"
  }
}

TEST_F(NullWordTest, TheWordNullArrivesAsTextThroughASessionTheWizardSaved) {
  // <nul> marks a real null; row 3 ends with a bar and nothing after it because its note is an
  // empty string, not a null.
  const std::string expected = "1|NULL|null,2|null|<nul>,3|Null|";
  ToTargetPage();
  Click(wizard_->DestDlg(), "btnNext");
  RunFromSummary();
  EXPECT_EQ(TargetRows(), expected);
  const std::string file = dir_.File("words.uld");
  SaveSessionAs(file);

  // With the target emptied, the command-line run alone must bring back the same text.
  target_.Connection().ExecSQL("DELETE FROM words");
  const testing::ProgramRun run = RunSession(file);
  EXPECT_EQ(run.ExitStatus, 0) << run.Output;
  EXPECT_EQ(TargetRows(), expected);
}

}  // namespace
}  // namespace ferrox
