/*
 * Drives the many-to-many wizard over a source schema of twelve tables and a view, end to end: the
 * source page, the target schema with Replace, the item map grid, the summary and the run. Each
 * test then compares the target's rows and indexes with the source through one-string SQL
 * summaries. The helpers find a grid row by source table name and reach its cells the way a user
 * does: F2 opens a destination drop-down, Space presses a button cell, and the accessibility
 * interface reads what a cell tells screen readers. Later tests also cover hand mapping, copying
 * only differences, saved sessions rerun from the command line, and copying schema objects.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>

#include "program_runner.h"
#include "support/test_env.h"
#include "ui/support/gui_test_support.h"
#include "wizard_fixture.h"

namespace ferrox {
namespace {

using ::testing::HasSubstr;

constexpr int kTables = 12;

// Pads the first nine names to two digits: index 0 gives "t01", 8 gives "t09" and 9 gives "t10".
std::string TableName(int index) { return (index < 9 ? "t0" : "t") + std::to_string(index + 1); }

// A whole schema copied table by table through the many-to-many wizard.
class NToNWizardTest : public testing::WizardTest {
 protected:
  void SetUp() override {
    auto& source = source_.Connection();
    // Each table gets three rows (id, "<table>_<row>", index*10+row); t03, for example, holds (1,
    // 't03_1', 21). The idx_name key is what ExpectEveryTableCopied looks for on the target.
    for (int index = 0; index < kTables; ++index) {
      const std::string table = TableName(index);
      source.ExecSQL("CREATE TABLE " + table +
                     " (id INT PRIMARY KEY, name VARCHAR(20), qty INT, KEY idx_name (name))");
      for (int row = 0; row < 3; ++row) {
        source.ExecSQL("INSERT INTO " + table + " VALUES (" + std::to_string(row) + ", '" + table +
                       "_" + std::to_string(row) + "', " + std::to_string(index * 10 + row) + ")");
      }
    }
    // Only the schema objects test expects this view on the target; it is not one of the twelve
    // map rows.
    source.ExecSQL("CREATE VIEW v_first AS SELECT * FROM t01");
  }

  static std::string RowsSql(const std::string& schema, const std::string& table,
                             const char* second = "name") {
    // CONCAT_WS skips NULL arguments, so IFNULL keeps a null qty visible as "null" instead of
    // dropping the field; t03 reads "0:t03_0:20,1:t03_1:21,2:t03_2:22". The second column name
    // lets a target column called something else be compared.
    return std::string("SELECT GROUP_CONCAT(CONCAT_WS(':', id, ") + second +
           ", IFNULL(qty, 'null')) ORDER BY id) FROM `" + schema + "`.`" + table + "`";
  }
  std::string SourceRows(const std::string& table) {
    return source_.Connection().QueryScalar(RowsSql(source_.Schema(), table));
  }
  std::string TargetRows(const std::string& table, const char* second = "name") {
    return target_.Connection().QueryScalar(RowsSql(target_.Schema(), table, second));
  }
  // The index names of a target table, as "idx_name,PRIMARY".
  std::string TargetIndexes(const std::string& table) {
    // STATISTICS has a row for each column of each index, so DISTINCT leaves one name per index.
    return target_.Connection().QueryScalar(
        "SELECT GROUP_CONCAT(DISTINCT INDEX_NAME ORDER BY INDEX_NAME) FROM "
        "INFORMATION_SCHEMA.STATISTICS WHERE TABLE_SCHEMA = '" +
        target_.Schema() + "' AND TABLE_NAME = '" + table + "'");
  }

  QTableWidget& MapGrid() { return Find<QTableWidget>(MapPage(), "grdTables"); }
  // The reference dynamic_cast throws std::bad_cast if the running wizard is not a many-to-many
  // one.
  QWidget& MapPage() { return dynamic_cast<TNToNWizard&>(*wizard_).ItemMapDlg(); }
  // The map grid's row of a source table (rows follow the source page's order).
  int RowOf(const std::string& source) {
    // Searches column 1 by the source table's text. On a miss it records a failure and returns row
    // 0, so the test goes on rather than crashing.
    for (int row = 0; row < MapGrid().rowCount(); ++row) {
      if (MapGrid().item(row, 1)->text().toStdString() == source) return row;
    }
    ADD_FAILURE() << "no row " << source;
    return 0;
  }
  // The drop-down of a row's destination, opened on its cell with F2 as a keyboard user does.
  QComboBox& DestItem(const std::string& source) {
    QTableWidget& grid = MapGrid();
    const QModelIndex cell = grid.model()->index(RowOf(source), 2);
    grid.setCurrentIndex(cell);
    // F2 is sent only when no editor is open yet on the cell, so calling DestItem twice on a row
    // reuses the same drop-down.
    if (!grid.indexWidget(cell)) QTest::keyClick(&grid, Qt::Key_F2);
    auto* box = qobject_cast<QComboBox*>(grid.indexWidget(cell));
    // A reference cannot be empty, so a missing or non-combo editor ends the test with an
    // exception.
    if (!box) throw std::runtime_error("no drop-down opened on row of " + source);
    // The drop-down's name carries its grid row, which lets Choose find it by name through
    // DestName.
    EXPECT_EQ(box->objectName().toStdString(), DestName(source));
    return *box;
  }
  std::string DestName(const std::string& source) {
    return "cbbDestItem" + std::to_string(RowOf(source));
  }
  // Space on a button cell (column 1 "...", column 3 "Fields") presses its button.
  void PressCell(const std::string& source, int column) {
    MapGrid().setCurrentCell(RowOf(source), column);
    QTest::keyClick(&MapGrid(), Qt::Key_Space);
  }
  QString CellText(const std::string& source, int column, QAccessible::Text kind) {
    // cellAt can give null for a cell it does not know, and that reads as an empty string.
    QAccessibleInterface* grid = QAccessible::queryAccessibleInterface(&MapGrid());
    QAccessibleInterface* cell = grid->tableInterface()->cellAt(RowOf(source), column);
    return cell ? cell->text(kind) : QString();
  }

  // Every source table chosen, the target schema with Replace, on to the item map.
  void GoToItemMap() {
    Start("TableSetToTableSet");
    Click(wizard_->SourceDlg(), "btnNext");
    ASSERT_TRUE(wizard_->DestDlg().isVisible());
    Choose(wizard_->DestDlg(), "cbbDestSchema", QString::fromStdString(target_.Schema()));
    // Replace is expected to be the default load type; the tests that find stale target rows gone
    // rely on it.
    EXPECT_TRUE(Find<QRadioButton>(wizard_->DestDlg(), "rbReplace").isChecked());
    Click(wizard_->DestDlg(), "btnNext");
    ASSERT_TRUE(MapPage().isVisible());
    ASSERT_EQ(MapGrid().rowCount(), kTables);
  }

  void ExpectEveryTableCopied() {
    for (int index = 0; index < kTables; ++index) {
      const std::string table = TableName(index);
      EXPECT_EQ(TargetRows(table), SourceRows(table)) << table;
      EXPECT_EQ(TargetIndexes(table), "idx_name,PRIMARY") << table;
    }
  }
};

TEST_F(NToNWizardTest, AWholeSchemaGoesIntoNewTablesWithTheirKeys) {
  GoToItemMap();
  EXPECT_EQ(wizard_->Steps().size(), 5u);
  EXPECT_EQ(MapPage().windowTitle(), "Map");
  for (int index = 0; index < kTables; ++index) {
    // The target schema starts empty, so no table has a match yet.
    EXPECT_EQ(DestItem(TableName(index)).currentText(), "To Be Created");
  }
  // A table still to be created has no fields to map yet.
  PressCell("t01", 3);
  EXPECT_EQ(LastMessage(), "You need choice a destination item before config fields.");

  // "..." shows the source table's rows; it is pressed with the mouse.
  QString count;
  // The handler is set before the click that opens the dialog. It waits for the record count to
  // load, keeps the label's text, and closes the dialog.
  testing::WhenModalOpens([&](QWidget* dialog) {
    auto* label = dialog->findChild<QLabel*>("txtCount");
    EXPECT_TRUE(testing::WaitFor([&] { return label && label->text() == "3 Records"; }));
    count = label ? label->text() : QString();
    dialog->close();
  });
  QTableWidget& grid = MapGrid();
  const QRect cell = grid.visualRect(grid.model()->index(RowOf("t02"), 1));
  // Clicks 6 pixels inside the right edge and 4 below the top of the t02 row's column 1 cell.
  QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, cell.topRight() + QPoint(-6, 4));
  EXPECT_EQ(count, "3 Records");

  Click(MapPage(), "btnNext");
  ASSERT_TRUE(wizard_->SummaryDlg().isVisible());
  RunFromSummary();
  ExpectEveryTableCopied();
  QWidget& convert = wizard_->ConvertDlg();
  EXPECT_EQ(Find<QPushButton>(convert, "btnView").text(), "View Last");
  EXPECT_THAT(Find<QPlainTextEdit>(convert, "memOutput").toPlainText().toStdString(),
              HasSubstr("12 tables"));
  // The rows now name the tables the run created.
  EXPECT_EQ(DestItem("t01").currentText(), "t01");
  EXPECT_EQ(DestItem("t12").currentText(), "t12");
}

// The include column is the first and stays in sight however far the grid scrolls; every
// cell of a row tells screen readers what it is for, the grid takes the keyboard focus and a
// row's destination opens from the keyboard as a named drop-down; a row the user unticks is not
// copied.
TEST_F(NToNWizardTest, EveryRowCanBeLeftOutAndItsControlsAreNamedAndReachable) {
  GoToItemMap();
  QTableWidget& grid = MapGrid();
  EXPECT_FALSE(grid.isColumnHidden(0));
  // Visual position 0 holding logical column 0 shows the include column was not moved after other
  // columns.
  EXPECT_EQ(grid.horizontalHeader()->logicalIndexAt(0), 0);
  EXPECT_EQ(grid.horizontalHeaderItem(0)->text(), "Include");
  // Scrolls to the bottom-right cell; column 0 must still start at viewport x 0, so it stays
  // pinned in view.
  grid.scrollTo(grid.model()->index(kTables - 1, 3));
  EXPECT_EQ(grid.columnViewportPosition(0), 0);
  EXPECT_FALSE(grid.tabKeyNavigation());  // Tab leaves the grid; arrows move among its cells
  EXPECT_TRUE(grid.focusPolicy() & Qt::TabFocus);
  for (int index = 0; index < kTables; ++index) {
    const std::string table = TableName(index);
    const QString name = QString::fromStdString(table);
    EXPECT_EQ(CellText(table, 0, QAccessible::Name), "Include " + name);
    EXPECT_EQ(CellText(table, 1, QAccessible::Description), "Show the rows of " + name);
    EXPECT_EQ(CellText(table, 2, QAccessible::Name), "To Be Created");
    EXPECT_EQ(CellText(table, 2, QAccessible::Description), "Destination Item of " + name);
    EXPECT_EQ(CellText(table, 3, QAccessible::Name), "Fields of " + name);
    QComboBox& box = DestItem(table);
    EXPECT_EQ(box.accessibleName(), "Destination Item of " + name);
    EXPECT_TRUE(box.focusPolicy() & Qt::TabFocus);
  }

  // Only t12 is unticked, and the COUNT below expects no table of that name on the target.
  grid.item(RowOf("t12"), 0)->setCheckState(Qt::Unchecked);
  Click(MapPage(), "btnNext");
  ASSERT_TRUE(wizard_->SummaryDlg().isVisible()) << LastMessage().toStdString();
  RunFromSummary();
  EXPECT_EQ(TargetRows("t01"), SourceRows("t01"));
  EXPECT_EQ(target_.Connection().QueryScalar(
                "SELECT COUNT(*) FROM INFORMATION_SCHEMA.TABLES WHERE TABLE_SCHEMA = '" +
                target_.Schema() + "' AND TABLE_NAME = 't12'"),
            "0");
}

TEST_F(NToNWizardTest, ExistingTablesWithOneMappedByHandAndOneFieldMapEdited) {
  auto& target = target_.Connection();
  for (int index = 0; index < kTables; ++index) {
    // Table index 4 (t05) exists on the target only as renamed_t05, with its second column called
    // title, so name matching cannot pair it.
    const std::string table = index == 4 ? "renamed_t05" : TableName(index);
    const char* second = index == 4 ? "title" : "name";
    target.ExecSQL("CREATE TABLE " + table + " (id INT PRIMARY KEY, " + second +
                   " VARCHAR(20), qty INT)");
    // Each target table starts with a stale row of id 100; with Replace the expected results below
    // no longer contain it.
    target.ExecSQL("INSERT INTO " + table + " VALUES (100, 'stale', 1)");
  }
  GoToItemMap();
  // t03 is matched by its own name, so its field map is ready without the user.
  EXPECT_EQ(DestItem("t03").currentText(), "t03");
  ASSERT_EQ(DestItem("t05").currentText(), "To Be Created");
  Choose(MapPage(), DestName("t05").c_str(), "renamed_t05");
  // The hand-chosen table has no field map yet.
  Click(MapPage(), "btnNext");
  // The message counts rows from 1: if t05 sits in grid row 4 it reads "please config table #5 t05
  // fields".
  EXPECT_EQ(LastMessage().toStdString(),
            "please config table #" + std::to_string(RowOf("t05") + 1) + " t05 fields");
  ASSERT_TRUE(MapPage().isVisible());

  // No column name matches title: the user picks it for name in the mapper.
  testing::WhenModalOpens([&](QWidget* dialog) {
    EXPECT_EQ(dialog->windowTitle(), "Map Fields");
    auto& fields = Find<QTableWidget>(*dialog, "grdFields");
    EXPECT_EQ(fields.horizontalHeaderItem(2)->text(), "Destination Field");
    ASSERT_EQ(fields.rowCount(), 3);
    // Row 1 is the name column; no target column has that name, so its destination starts empty
    // until the user types title.
    EXPECT_EQ(fields.item(1, 2)->text(), "");
    fields.item(1, 2)->setText("title");
    Click(*dialog, "btnOK");
  });
  PressCell("t05", 3);
  // t03 leaves its qty column out.
  testing::WhenModalOpens([&](QWidget* dialog) {
    // Row 2 is qty; leaving it unticked makes every qty of t03 null on the target, as the check
    // below expects.
    Find<QTableWidget>(*dialog, "grdFields").item(2, 0)->setCheckState(Qt::Unchecked);
    Click(*dialog, "btnOK");
  });
  PressCell("t03", 3);

  Click(MapPage(), "btnNext");
  ASSERT_TRUE(wizard_->SummaryDlg().isVisible()) << LastMessage().toStdString();
  RunFromSummary();
  EXPECT_EQ(TargetRows("renamed_t05", "title"), SourceRows("t05"));
  EXPECT_EQ(TargetRows("t03"), "0:t03_0:null,1:t03_1:null,2:t03_2:null");
  // Spot-checks tables the user did not touch; they should follow the source exactly.
  for (int index : {0, 1, 3, 5, 11}) {
    EXPECT_EQ(TargetRows(TableName(index)), SourceRows(TableName(index))) << index;
  }
}

TEST_F(NToNWizardTest, CopyOnlyTheDifferencesAppliesToEveryTableThatHasAKeyOnBothSides) {
  auto& target = target_.Connection();
  for (int index = 0; index < kTables; ++index) {
    const std::string source = "`" + source_.Schema() + "`." + TableName(index);
    // Every target table starts as an exact copy, so only the changes below can make the sides
    // differ.
    target.ExecSQL("CREATE TABLE " + TableName(index) + " LIKE " + source);
    target.ExecSQL("INSERT INTO " + TableName(index) + " SELECT * FROM " + source);
  }
  // Makes t02 the one table with a row to update.
  target.ExecSQL("UPDATE t02 SET qty = -1 WHERE id = 1");
  // Without a key on the target, t04 is copied in full, its stale row gone.
  target.ExecSQL("ALTER TABLE t04 DROP PRIMARY KEY");
  target.ExecSQL("INSERT INTO t04 VALUES (7, 'stale', 1)");
  GoToItemMap();
  Click(MapPage(), "btnNext");
  ASSERT_TRUE(wizard_->SummaryDlg().isVisible()) << LastMessage().toStdString();
  Find<QCheckBox>(wizard_->SummaryDlg(), "chkDifferencesOnly").setChecked(true);
  RunFromSummary();
  const QString output = Find<QPlainTextEdit>(wizard_->ConvertDlg(), "memOutput").toPlainText();
  // Eleven tables report a comparison; t04, with no primary key on the target, is copied in full
  // instead.
  EXPECT_EQ(output.count(" differed; "), kTables - 1) << output.toStdString();
  // Exactly one table, t02, reports its single changed row as updated.
  EXPECT_EQ(output.count("0 rows inserted, 1 updated, 0 deleted"), 1) << output.toStdString();
  for (int index = 0; index < kTables; ++index) {
    EXPECT_EQ(TargetRows(TableName(index)), SourceRows(TableName(index))) << index;
  }
}

TEST_F(NToNWizardTest, ASavedSessionReopensFilledAndRunsFromTheCommandLineAlike) {
  GoToItemMap();
  Click(MapPage(), "btnNext");
  RunFromSummary();
  const std::string file = dir_.File("schema.ula");
  SaveSessionAs(file);

  // Opening a saved session lands on the summary page with the earlier pages filled in from the
  // file.
  Open("TableSetToTableSet", file);
  ASSERT_TRUE(wizard_->SummaryDlg().isVisible());
  EXPECT_EQ(Find<QComboBox>(wizard_->DestDlg(), "cbbDestSchema").currentText(),
            QString::fromStdString(target_.Schema()));
  EXPECT_TRUE(Find<QRadioButton>(wizard_->DestDlg(), "rbReplace").isChecked());
  ASSERT_EQ(MapGrid().rowCount(), kTables);
  EXPECT_EQ(DestItem("t07").currentText(), "t07");

  // All target tables are dropped, so the command-line run must create them again with their rows
  // and indexes.
  for (int index = 0; index < kTables; ++index) {
    target_.Connection().ExecSQL("DROP TABLE " + TableName(index));
  }
  const testing::ProgramRun run = RunSession(file);
  EXPECT_EQ(run.ExitStatus, 0) << run.Output;
  ExpectEveryTableCopied();
}

// The target page's "Schema objects" group: what is ticked runs, is saved and comes back.
TEST_F(NToNWizardTest, TheTargetPagesSchemaObjectsRunAreSavedAndReopen) {
  // The procedure exists only so that the unticked routines box can be seen to copy nothing.
  source_.Connection().ExecSQL("CREATE PROCEDURE p_count() SELECT COUNT(*) FROM t01");
  Start("TableSetToTableSet");
  Click(wizard_->SourceDlg(), "btnNext");
  Choose(wizard_->DestDlg(), "cbbDestSchema", QString::fromStdString(target_.Schema()));
  // All four object boxes start unticked; only views are ticked below.
  for (const char* box : {"cbCopyViews", "cbCopyRoutines", "cbCopyTriggers", "cbCopyEvents"}) {
    EXPECT_FALSE(Find<QCheckBox>(wizard_->DestDlg(), box).isChecked()) << box;
  }
  Find<QCheckBox>(wizard_->DestDlg(), "cbCopyViews").click();
  // The definer choice is saved as "current", which the file and the reopened drop-down are
  // checked for.
  Choose(wizard_->DestDlg(), "cbbDefiner", "Use the target's current user");
  Click(wizard_->DestDlg(), "btnNext");
  ASSERT_TRUE(MapPage().isVisible());
  Click(MapPage(), "btnNext");
  RunFromSummary();
  EXPECT_EQ(target_.Connection().QueryScalar(
                "SELECT GROUP_CONCAT(TABLE_NAME) FROM INFORMATION_SCHEMA.VIEWS WHERE "
                "TABLE_SCHEMA = '" +
                target_.Schema() + "'"),
            "v_first");
  EXPECT_EQ(target_.Connection().QueryScalar(
                "SELECT COUNT(*) FROM INFORMATION_SCHEMA.ROUTINES WHERE ROUTINE_SCHEMA = '" +
                target_.Schema() + "'"),
            "0");
  const std::string file = dir_.File("objects.ula");
  SaveSessionAs(file);
  const std::string text = testing::ReadFileText(file);
  EXPECT_THAT(text, HasSubstr("CopyViews=1"));
  EXPECT_THAT(text, HasSubstr("Definer=current"));
  // An unticked box leaves no CopyRoutines entry in the file at all, not even a zero.
  EXPECT_THAT(text, ::testing::Not(HasSubstr("CopyRoutines")));

  Open("TableSetToTableSet", file);
  EXPECT_TRUE(Find<QCheckBox>(wizard_->DestDlg(), "cbCopyViews").isChecked());
  EXPECT_FALSE(Find<QCheckBox>(wizard_->DestDlg(), "cbCopyRoutines").isChecked());
  EXPECT_EQ(Find<QComboBox>(wizard_->DestDlg(), "cbbDefiner").currentData().toString(), "current");
}

}  // namespace
}  // namespace ferrox
