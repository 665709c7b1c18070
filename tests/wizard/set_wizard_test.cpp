/*
 * Tests the many-to-one wizard: three similar source tables are copied into one target table,
 * all_parts, with Replace. SetUp also lists a notes table that the copy leaves out and a view that
 * shows only when asked. CopyThroughThePages unticks notes, picks the target table and load type,
 * and runs from the summary page. The tests then check the combined rows, the pages' controls, and
 * a saved session reopened in the wizard and run again from the command line.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTableWidget>

#include "program_runner.h"
#include "support/test_env.h"
#include "wizard_fixture.h"

namespace ferrox {
namespace {

using ::testing::HasSubstr;

// Similar source tables copied into one target table through the many-to-one wizard.
class SetWizardTest : public testing::WizardTest {
 protected:
  void SetUp() override {
    auto& source = source_.Connection();
    // One counter runs across all three tables, so the six ids 0..5 stay unique in the single
    // target table; part_b, for example, gets ids 2 and 3 with amounts 2.50 and 3.50.
    int id = 0;
    for (const char* name : {"part_a", "part_b", "part_c"}) {
      source.ExecSQL(std::string("CREATE TABLE ") + name +
                     " (id INT PRIMARY KEY, label VARCHAR(20), amount DECIMAL(8,2))");
      for (int row = 0; row < 2; ++row, ++id) {
        source.ExecSQL(std::string("INSERT INTO ") + name + " VALUES (" + std::to_string(id) +
                       ", '" + name + "', " + std::to_string(id) + ".5)");
      }
    }
    // Listed on the page too, but left out of the copy.
    source.ExecSQL("CREATE TABLE notes (id INT PRIMARY KEY, label VARCHAR(20), amount INT)");
    source.ExecSQL("INSERT INTO notes VALUES (99, 'note', 1)");
    source.ExecSQL("CREATE VIEW v_parts AS SELECT * FROM part_a");
    target_.Connection().ExecSQL(
        "CREATE TABLE all_parts (id INT PRIMARY KEY, label VARCHAR(20), amount DECIMAL(8,2))");
    // The stale row with id 100 must be gone after a Replace, as kAllParts has no such row.
    target_.Connection().ExecSQL("INSERT INTO all_parts VALUES (100, 'stale', 1)");
  }

  // The six rows of the three parts, in id order, as TargetRows formats them.
  static constexpr const char* kAllParts =
      "0:part_a:0.50,1:part_a:1.50,2:part_b:2.50,3:part_b:3.50,4:part_c:4.50,5:part_c:5.50";

  std::string TargetRows() {
    return target_.Connection().QueryScalar(
        "SELECT GROUP_CONCAT(CONCAT_WS(':', id, label, amount) ORDER BY id) FROM all_parts");
  }

  QTableWidget& Items() { return Find<QTableWidget>(wizard_->SourceDlg(), "grdTableList"); }

  // The grid row of a source table; -1 when it is not listed.
  int ItemRow(const QString& name) {
    for (int row = 0; row < Items().rowCount(); ++row) {
      if (Items().item(row, 1)->text() == name) return row;
    }
    return -1;
  }

  // Only valid for a listed name; ItemRow returns -1 for any other.
  bool Included(const QString& name) {
    return Items().item(ItemRow(name), 0)->checkState() == Qt::Checked;
  }

  // The three parts into "all_parts" with Replace, run from the summary page.
  void CopyThroughThePages() {
    Start("TableSetToTable");
    // notes must be listed before it can be unticked; the copy then takes only the three parts.
    ASSERT_GE(ItemRow("notes"), 0);
    Items().item(ItemRow("notes"), 0)->setCheckState(Qt::Unchecked);
    Click(wizard_->SourceDlg(), "btnNext");
    ASSERT_TRUE(wizard_->DestDlg().isVisible());
    Choose(wizard_->DestDlg(), "cbbDestTable", "all_parts");
    Choose(wizard_->DestDlg(), "cbbLoadType", "Replace");
    Click(wizard_->DestDlg(), "btnNext");
    ASSERT_TRUE(wizard_->SummaryDlg().isVisible());
    RunFromSummary();
  }
};

TEST_F(SetWizardTest, ThreeTablesGoIntoOneTableWithReplace) {
  CopyThroughThePages();
  EXPECT_EQ(wizard_->SourceDlg().windowTitle(), "Open Source");
  // The field map follows the first chosen table.
  EXPECT_EQ(Find<QTableWidget>(wizard_->DestDlg(), "grdFields").rowCount(), 3);
  EXPECT_EQ(TargetRows(), kAllParts);
  QWidget& convert = wizard_->ConvertDlg();
  EXPECT_EQ(convert.objectName(), "OutputAllDlg");
  // A full batch bar means every chosen table was run.
  EXPECT_EQ(Find<QProgressBar>(convert, "pbBatch").value(),
            Find<QProgressBar>(convert, "pbBatch").maximum());
  EXPECT_THAT(Find<QPlainTextEdit>(convert, "memOutput").toPlainText().toStdString(),
              HasSubstr("3 tables"));
}

TEST_F(SetWizardTest, SelectNoneThenNextAsksForItems) {
  Start("TableSetToTable");
  // The source page is the first page, so it has no Back button to show.
  EXPECT_TRUE(Find<QPushButton>(wizard_->SourceDlg(), "btnBack").isHidden());
  Click(wizard_->SourceDlg(), "btnSelectNone");
  Click(wizard_->SourceDlg(), "btnNext");
  EXPECT_EQ(LastMessage(), "Please select items.");
  EXPECT_TRUE(wizard_->SourceDlg().isVisible());
  EXPECT_FALSE(wizard_->DestDlg().isVisible());
}

TEST_F(SetWizardTest, ShowViewsListsTheViewsAfterTheTablesAllIncluded) {
  Start("TableSetToTable");
  // Four rows are the three parts and notes; the view joins only after Show Views is ticked.
  ASSERT_EQ(Items().rowCount(), 4);
  Find<QCheckBox>(wizard_->SourceDlg(), "chkShowViews").click();
  ASSERT_EQ(Items().rowCount(), 5);
  // The view is added after the tables, at row 4, and is ticked from the start.
  EXPECT_EQ(Items().item(4, 1)->text(), "v_parts");
  EXPECT_TRUE(Included("v_parts"));
}

TEST_F(SetWizardTest, ASavedSessionReopensFilledAndRunsFromTheCommandLineAlike) {
  CopyThroughThePages();
  const std::string file = dir_.File("parts.uls");
  SaveSessionAs(file);

  Open("TableSetToTable", file);
  ASSERT_TRUE(wizard_->SummaryDlg().isVisible());
  EXPECT_EQ(Find<QComboBox>(wizard_->SourceDlg(), "cbbSourceSchema").currentText(),
            QString::fromStdString(source_.Schema()));
  ASSERT_EQ(Items().rowCount(), 4);
  // The saved session brings back each tick, so notes stays left out.
  EXPECT_TRUE(Included("part_a") && Included("part_b") && Included("part_c"));
  EXPECT_FALSE(Included("notes"));
  EXPECT_EQ(Find<QComboBox>(wizard_->DestDlg(), "cbbDestSchema").currentText(),
            QString::fromStdString(target_.Schema()));
  EXPECT_EQ(Find<QComboBox>(wizard_->DestDlg(), "cbbDestTable").currentText(), "all_parts");
  EXPECT_EQ(Find<QComboBox>(wizard_->DestDlg(), "cbbLoadType").currentText(), "Replace");
  EXPECT_EQ(Find<QTableWidget>(wizard_->DestDlg(), "grdFields").rowCount(), 3);

  // Resetting the target to its stale state lets the command-line run show that it also replaces
  // the rows.
  target_.Connection().ExecSQL("DELETE FROM all_parts");
  target_.Connection().ExecSQL("INSERT INTO all_parts VALUES (100, 'stale', 1)");
  const testing::ProgramRun run = RunSession(file);
  EXPECT_EQ(run.ExitStatus, 0) << run.Output;
  EXPECT_EQ(TargetRows(), kAllParts);
}

}  // namespace
}  // namespace ferrox
