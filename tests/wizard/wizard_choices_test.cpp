// Choices on the wizard's pages: a field pairing made by hand survives the page's other
// choices, messages count rows from 1, the field map names its source side, and table and
// schema drop-downs list names in order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <QComboBox>
#include <QTableWidget>

#include "wizard_fixture.h"

namespace ferrox {
namespace {

// Reads the texts in index order, so comparing the result checks the order the drop-down shows,
// not just which names it holds.
QStringList Items(const QComboBox& box) {
  QStringList items;
  for (int index = 0; index < box.count(); ++index) items << box.itemText(index);
  return items;
}

// Takes its own copy and sorts it without regard to case; a list equals its sorted copy only if it
// was already in that order.
QStringList SortedIgnoringCase(QStringList names) {
  names.sort(Qt::CaseInsensitive);
  return names;
}

// The source has `title` and the target has `movie_title`, so matching by name leaves that field
// unpaired; each test starts on the target page with `film` chosen as source.
class WizardChoicesTest : public testing::WizardTest {
 protected:
  void SetUp() override {
    source_.Connection().ExecSQL(
        "CREATE TABLE film (id INT PRIMARY KEY, length INT, title VARCHAR(40))");
    source_.Connection().ExecSQL("INSERT INTO film VALUES (1, 90, 'Alien'), (2, 120, 'Brazil')");
    target_.Connection().ExecSQL(
        "CREATE TABLE film (id INT PRIMARY KEY, length INT, movie_title VARCHAR(40))");
    Start("TableToTable");
    Choose(wizard_->SourceDlg(), "cbbSourceTable", "film");
    Click(wizard_->SourceDlg(), "btnNext");
  }

  // Row 2 is `title`, the third source column. Column 0 holds its check box and column 2 the
  // paired target field.
  QTableWidget& Fields() { return Find<QTableWidget>(wizard_->DestDlg(), "grdFields"); }
  std::string TargetTitles() {
    return target_.Connection().QueryScalar(
        "SELECT GROUP_CONCAT(movie_title ORDER BY id) FROM film");
  }
};

// What the user does on the target page after pairing `title` with `movie_title` by hand.
enum class Action { kLoadType, kUpdateKey, kRefreshTables };

// `Name` becomes the suffix of each instance's test name through the lambda given to the
// instantiation below.
struct OtherChoice {
  const char* Name;
  Action Do;
};

class HandMadePairTest : public WizardChoicesTest,
                         public ::testing::WithParamInterface<OtherChoice> {
 protected:
  void Make(QWidget& dest, Action action) {
    switch (action) {
      case Action::kLoadType:
        Choose(dest, "cbbLoadType", "Replace");
        break;
      case Action::kUpdateKey:
        // Upsert is chosen before the key, the same order the row-numbering test uses.
        Choose(dest, "cbbLoadType", "Upsert");
        Choose(dest, "cbbUpdateKey", "id");
        break;
      case Action::kRefreshTables:
        Click(dest, "btnRefreshTables");
        break;
    }
  }
};

TEST_P(HandMadePairTest, SurvivesTheOtherChoicesOfThePageAndIsCopied) {
  QWidget& dest = wizard_->DestDlg();
  ASSERT_TRUE(dest.isVisible());
  // The target has no field named `title`, so the cell starts empty and the test types the pairing
  // itself.
  ASSERT_EQ(Fields().item(2, 2)->text(), "");  // no name matches: the user pairs it
  Fields().item(2, 2)->setText("movie_title");

  Make(dest, GetParam().Do);
  EXPECT_EQ(Fields().item(2, 2)->text(), "movie_title");
  // The page's other choice must also leave the pairing made by name (`id`) and the row's check
  // box as they were.
  EXPECT_EQ(Fields().item(0, 2)->text(), "id");
  EXPECT_EQ(Fields().item(2, 0)->checkState(), Qt::Checked);

  Click(dest, "btnNext");
  ASSERT_TRUE(wizard_->SummaryDlg().isVisible()) << LastMessage().toStdString();
  RunFromSummary();
  // Both titles can only reach `movie_title` if the hand-made pairing was carried into the run.
  EXPECT_EQ(TargetTitles(), "Alien,Brazil");
}

INSTANTIATE_TEST_SUITE_P(TargetPage, HandMadePairTest,
                         ::testing::Values(OtherChoice{"LoadType", Action::kLoadType},
                                           OtherChoice{"UpdateKey", Action::kUpdateKey},
                                           OtherChoice{"RefreshTables", Action::kRefreshTables}),
                         [](const auto& info) { return std::string(info.param.Name); });

// Rows are numbered from 1 in what the user reads, as the grid numbers them.
TEST_F(WizardChoicesTest, AnUnpairedFieldIsNamedByItsRowCountedFromOne) {
  // Upsert with key `id` leaves only `title` unpaired, so Next stops on it: grid row 2 plus 1
  // gives "#3", which matches the row header, and that row is made current.
  Choose(wizard_->DestDlg(), "cbbLoadType", "Upsert");
  Choose(wizard_->DestDlg(), "cbbUpdateKey", "id");
  Click(wizard_->DestDlg(), "btnNext");
  EXPECT_EQ(LastMessage(), "please config field #3");
  EXPECT_EQ(Fields().model()->headerData(2, Qt::Vertical).toString(), "3");
  EXPECT_EQ(Fields().currentRow(), 2);
}

TEST_F(WizardChoicesTest, TheFieldMapNamesTheSourceSideSourceField) {
  EXPECT_EQ(Fields().horizontalHeaderItem(1)->text(), "Source Field");
  // Building a new wizard replaces the old one. The check is repeated on the first page of a
  // query-based session.
  Start("QueryToTable");
  EXPECT_EQ(Find<QTableWidget>(wizard_->DestDlg(), "grdFields").horizontalHeaderItem(1)->text(),
            "Source Field");
}

// Ordinal order would give Alpha, Delta, beta, film, gamma; ignoring case gives the list expected
// below on both sides.
TEST_F(WizardChoicesTest, TableAndSchemaDropDownsAreSortedIgnoringCase) {
  for (auto* side : {&source_, &target_}) {
    for (const char* table : {"beta", "Alpha", "gamma", "Delta"}) {
      side->Connection().ExecSQL(std::string("CREATE TABLE ") + table + " (id INT)");
    }
  }
  // The tables were created after the fixture's wizard was built, so a new wizard is started to
  // read fresh lists.
  Start("TableToTable");
  QWidget& source = wizard_->SourceDlg();
  const QStringList sourceTables = Items(Find<QComboBox>(source, "cbbSourceTable"));
  EXPECT_EQ(sourceTables, (QStringList{"Alpha", "beta", "Delta", "film", "gamma"}));
  const QStringList sourceSchemas = Items(Find<QComboBox>(source, "cbbSourceSchema"));
  // The server's schema names are not fixed, so the schema list is checked only against its own
  // case-insensitive sorted copy.
  EXPECT_EQ(sourceSchemas, SortedIgnoringCase(sourceSchemas));

  Choose(source, "cbbSourceTable", "film");
  Click(source, "btnNext");
  QWidget& dest = wizard_->DestDlg();
  EXPECT_EQ(Items(Find<QComboBox>(dest, "cbbDestTable")),
            (QStringList{"Alpha", "beta", "Delta", "film", "gamma"}));
  const QStringList destSchemas = Items(Find<QComboBox>(dest, "cbbDestSchema"));
  // With more than two names, the order check cannot pass trivially.
  EXPECT_GT(destSchemas.size(), 2);
  EXPECT_EQ(destSchemas, SortedIgnoringCase(destSchemas));
}

}  // namespace
}  // namespace ferrox
