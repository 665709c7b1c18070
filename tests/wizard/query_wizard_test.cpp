/*
 * Tests the query-to-table wizard: a SQL query typed on the source page is read, previewed, mapped
 * onto the target table events, and run. SetUp fills the source with times stored as text in a
 * day/month/year layout, including null times and notes, while the target column is DATETIME. It
 * then starts the wizard, so each test begins on the source page with its SQL editor. The last
 * test also saves the session and checks that reopening it brings back the query and the detected
 * date format.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include <QComboBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>

#include "wizard_fixture.h"

namespace ferrox {
namespace {

class QueryWizardTest : public testing::WizardTest {
 protected:
  void SetUp() override {
    source_.Connection().ExecSQL(
        "CREATE TABLE events (id INT PRIMARY KEY, happened VARCHAR(30), note VARCHAR(10))");
    // Row 3 has a null note and row 4 a null time, so the copy must carry nulls as well as parse
    // dates.
    source_.Connection().ExecSQL(
        "INSERT INTO events VALUES (1, '25/03/2021 05:06:07', 'a'), "
        "(2, '13/02/2021 23:00:00', 'b'), (3, '31/12/2020 00:00:01', NULL), (4, NULL, 'x')");
    target_.Connection().ExecSQL(
        "CREATE TABLE events (id INT PRIMARY KEY, happened DATETIME, note VARCHAR(10))");
    // Starting here means each test begins on the source page.
    Start("QueryToTable");
  }

  QPlainTextEdit& Editor() { return Find<QPlainTextEdit>(wizard_->SourceDlg(), "edtSql"); }

  void TypeQuery(const QString& sql) { Editor().setPlainText(sql); }

  // The target table "events" on the target page, then on to the summary page.
  void ToSummaryPage() {
    Click(wizard_->SourceDlg(), "btnNext");
    ASSERT_TRUE(wizard_->DestDlg().isVisible()) << LastMessage().toStdString();
    Choose(wizard_->DestDlg(), "cbbDestTable", "events");
    Click(wizard_->DestDlg(), "btnNext");
    ASSERT_TRUE(wizard_->SummaryDlg().isVisible()) << LastMessage().toStdString();
  }

  std::string TargetRows() {
    // IFNULL keeps nulls visible as "null", since CONCAT_WS would skip them.
    return target_.Connection().QueryScalar(
        "SELECT GROUP_CONCAT(CONCAT_WS('|', id, IFNULL(happened, 'null'), IFNULL(note, 'null')) "
        "ORDER BY id) FROM events");
  }
};

TEST_F(QueryWizardTest, AnEmptyOrBlankQueryIsRefused) {
  // An empty query and one of only spaces, tabs and newlines must both be refused the same way.
  for (const QString& text : {QString(), QString("  \n\t\n  ")}) {
    TypeQuery(text);
    Click(wizard_->SourceDlg(), "btnNext");
    EXPECT_EQ(LastMessage(), "Please input query.");
    EXPECT_TRUE(wizard_->SourceDlg().isVisible());
  }
}

TEST_F(QueryWizardTest, ShowDataPreviewsTheRowsOfTheQuery) {
  TypeQuery("SELECT id, note FROM events WHERE id < 3 ORDER BY id");
  Click(wizard_->SourceDlg(), "btnGetFields");
  auto& grid = Find<QTableWidget>(wizard_->SourceDlg(), "grdData");
  // Row 0 holds the column names, so two data rows make three grid rows.
  ASSERT_EQ(grid.rowCount(), 3);
  EXPECT_EQ(grid.item(0, 2)->text(), "note");
  EXPECT_EQ(grid.item(2, 0)->text(), "2");
  EXPECT_EQ(grid.item(2, 2)->text(), "b");
}

// A query typed and never shown still reaches the target page's field map.
TEST_F(QueryWizardTest, NextReadsAQueryThatWasTypedButNotShown) {
  TypeQuery("SELECT note, id FROM events");
  Click(wizard_->SourceDlg(), "btnNext");
  ASSERT_TRUE(wizard_->DestDlg().isVisible());
  Choose(wizard_->DestDlg(), "cbbDestTable", "events");
  auto& fields = Find<QTableWidget>(wizard_->DestDlg(), "grdFields");
  // The field map follows the query's own column order, so note comes before id.
  ASSERT_EQ(fields.rowCount(), 2);
  EXPECT_EQ(fields.item(0, 1)->text(), "note");
  EXPECT_EQ(fields.item(1, 2)->text(), "id");
}

TEST_F(QueryWizardTest, DatesInATextLayoutAreDetectedAndCopiedAsDates) {
  TypeQuery("SELECT id, happened, note FROM events ORDER BY id");
  Click(wizard_->SourceDlg(), "btnGetFields");
  Click(wizard_->SourceDlg(), "btnNext");
  Choose(wizard_->DestDlg(), "cbbDestTable", "events");
  auto& fields = Find<QTableWidget>(wizard_->DestDlg(), "grdFields");
  EXPECT_FALSE(fields.isColumnHidden(3));
  // Row 1 is happened; its text values were recognised and the day/month/year layout shows as a
  // format string.
  EXPECT_EQ(fields.item(1, 3)->text(), "%d/%m/%Y %H:%i:%s");
  EXPECT_EQ(fields.item(2, 3)->text(), "");  // not a date field
  Click(wizard_->DestDlg(), "btnNext");
  RunFromSummary();
  // Each text time arrives as a DATETIME; row 4's null time and row 3's null note stay null.
  EXPECT_EQ(TargetRows(),
            "1|2021-03-25 05:06:07|a,2|2021-02-13 23:00:00|b,3|2020-12-31 00:00:01|null,"
            "4|null|x");

  const std::string file = dir_.File("events.ulq");
  SaveSessionAs(file);
  Open("QueryToTable", file);
  // The reopened session restores the query text and the detected format.
  EXPECT_EQ(Editor().toPlainText(), "SELECT id, happened, note FROM events ORDER BY id");
  EXPECT_EQ(Find<QTableWidget>(wizard_->DestDlg(), "grdFields").item(1, 3)->text(),
            "%d/%m/%Y %H:%i:%s");
}

}  // namespace
}  // namespace ferrox
