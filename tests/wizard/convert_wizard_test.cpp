#include "wizard/convert_wizard.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>

#include "app/app.h"
#include "app/db_object_factory.h"
#include "app/session_object_factory.h"
#include "base/global_store.h"
#include "dac/test_database.h"
#include "logon/db_logon.h"
#include "logon/mysql_db_logon_option.h"
#include "support/test_env.h"
#include "ui/support/gui_test_support.h"
#include "wizard/convert_ui_package.h"
#include "wizard/execute_controller.h"
#include "wizard/session_view_configuration.h"
#include "wizard/wizard_object_factory.h"

namespace ferrox {
namespace {

using testing::RecordingMessages;
using testing::TestDatabase;
using testing::WaitFor;

using testing::LogOn;
using testing::Side;

class ConvertWizardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    source_.Connection().ExecSQL(
        "CREATE TABLE people (id INT PRIMARY KEY, Name VARCHAR(20), `a.b` INT)");
    source_.Connection().ExecSQL(
        "INSERT INTO people VALUES (1, 'Ann', 10), (2, 'Bob', NULL), (3, 'Cy', 30)");
    target_.Connection().ExecSQL(
        "CREATE TABLE people (ID INT PRIMARY KEY, name VARCHAR(20), a_b INT)");
    target_.Connection().ExecSQL("CREATE TABLE other (x INT)");
    LogOn(Side(true), source_.Schema());
    LogOn(Side(false), target_.Schema());
    wizard_ = NewConvertWizard("TableToTable");
    wizard_->Start();
  }

  void TearDown() override {
    wizard_.reset();
    Side(true).GetLogon().Disconnect();
    Side(false).GetLogon().Disconnect();
  }

  template <class T>
  static T& Find(QWidget& page, const char* name) {
    T* control = page.findChild<T*>(name);
    EXPECT_NE(control, nullptr) << name;
    return *control;
  }

  static void Choose(QWidget& page, const char* box, const QString& text) {
    auto& combo = Find<QComboBox>(page, box);
    const int index = combo.findText(text);
    ASSERT_GE(index, 0) << text.toStdString();
    combo.setCurrentIndex(index);
  }

  static void Click(QWidget& page, const char* button) { Find<QPushButton>(page, button).click(); }

  QString LastMessage() const {
    return messages_.shown.empty() ? QString() : messages_.shown.back().Text;
  }

  // Source table "people", then on to the target page.
  void ToTargetPage() {
    Choose(wizard_->SourceDlg(), "cbbSourceTable", "people");
    Click(wizard_->SourceDlg(), "btnNext");
    ASSERT_TRUE(wizard_->DestDlg().isVisible());
  }

  testing::ScopedHome home_;
  RecordingMessages messages_;
  TestDatabase source_{"wz_src"};
  TestDatabase target_{"wz_dst"};
  std::unique_ptr<TConvertWizard> wizard_;
};

TEST_F(ConvertWizardTest, PagesCarryTheStepListAndTheFirstPageHasNoBack) {
  const QStringList titles = {"Source", "Target", "Summary", "Convert"};
  ASSERT_EQ(wizard_->Pages().size(), 4u);
  for (int index = 0; index < 4; ++index) {
    TWizardDlg& page = *wizard_->Pages()[index];
    EXPECT_EQ(page.windowTitle(), titles[index]);
    EXPECT_EQ(page.StepPanel()->count(), 4);
    EXPECT_EQ(page.StepPanel()->currentRow(), index);
    EXPECT_TRUE(page.StepPanel()->item(index)->font().bold());
  }
  EXPECT_EQ(wizard_->Pages()[3]->StepPanel()->item(3)->toolTip(), "Convert Data");
  EXPECT_TRUE(wizard_->SourceDlg().isVisible());
  EXPECT_TRUE(Find<QPushButton>(wizard_->SourceDlg(), "btnBack").isHidden());
  EXPECT_FALSE(Find<QPushButton>(wizard_->ConvertDlg(), "btnStop").isEnabled());
  EXPECT_FALSE(Find<QPushButton>(wizard_->ConvertDlg(), "btnView").isEnabled());
}

TEST_F(ConvertWizardTest, SourceNextWithoutTableAsksForOneAndStays) {
  EXPECT_EQ(Find<QComboBox>(wizard_->SourceDlg(), "cbbSourceSchema").currentText(),
            QString::fromStdString(source_.Schema()));
  Click(wizard_->SourceDlg(), "btnNext");
  EXPECT_EQ(LastMessage(), "choice or input table name");
  EXPECT_TRUE(wizard_->SourceDlg().isVisible());
  EXPECT_FALSE(wizard_->DestDlg().isVisible());
}

TEST_F(ConvertWizardTest, ChosenTablePreviewsItsRowsAndTheTargetFollowsWithFieldsMappedByName) {
  ToTargetPage();
  auto& grid = Find<QTableWidget>(wizard_->SourceDlg(), "grdData");
  EXPECT_EQ(grid.rowCount(), 4);
  EXPECT_EQ(grid.item(0, 2)->text(), "Name");
  EXPECT_EQ(grid.item(3, 0)->text(), "3");
  EXPECT_EQ(grid.item(1, 2)->text(), "Ann");

  QWidget& dest = wizard_->DestDlg();
  EXPECT_EQ(Find<QComboBox>(dest, "cbbDestTable").currentText(), "people");
  auto& fields = Find<QTableWidget>(dest, "grdFields");
  ASSERT_EQ(fields.rowCount(), 3);
  const QStringList mapped = {"ID", "name", "a_b"};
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
  EXPECT_EQ(Find<QComboBox>(wizard_->SourceDlg(), "cbbSourceTable").currentText(), "people");
}

TEST_F(ConvertWizardTest, TargetPageAsksForTableThenForUpdateKeyOnlyForKeyedLoads) {
  ToTargetPage();
  QWidget& dest = wizard_->DestDlg();
  Find<QComboBox>(dest, "cbbDestTable").setCurrentIndex(-1);
  Click(dest, "btnNext");
  EXPECT_EQ(LastMessage(), "select table name");

  Choose(dest, "cbbDestTable", "people");
  Choose(dest, "cbbLoadType", "Upsert");
  EXPECT_TRUE(Find<QComboBox>(dest, "cbbUpdateKey").isVisibleTo(&dest));
  EXPECT_EQ(Find<QComboBox>(dest, "cbbUpdateKey").itemText(0), "ID");
  Click(dest, "btnNext");
  EXPECT_EQ(LastMessage(), "select update key");
  EXPECT_TRUE(dest.isVisible());

  Choose(dest, "cbbLoadType", "Append");
  EXPECT_FALSE(Find<QComboBox>(dest, "cbbUpdateKey").isVisibleTo(&dest));
  Click(dest, "btnNext");
  EXPECT_TRUE(wizard_->SummaryDlg().isVisible());
}

TEST_F(ConvertWizardTest, FieldMapRefusesTwoColumnsIntoOneField) {
  ToTargetPage();
  QWidget& dest = wizard_->DestDlg();
  Find<QTableWidget>(dest, "grdFields").item(1, 2)->setText("ID");
  Click(dest, "btnNext");
  EXPECT_EQ(LastMessage(), "field #2 should not same as field #1 please change it.");
  EXPECT_FALSE(wizard_->SummaryDlg().isVisible());
}

TEST_F(ConvertWizardTest, CancelOnAnyPageClosesEveryPageAndEndsTheWizard) {
  ToTargetPage();
  Click(wizard_->DestDlg(), "btnCancel");
  EXPECT_TRUE(wizard_->Ended());
  for (TWizardDlg* page : wizard_->Pages()) EXPECT_FALSE(page->isVisible());
  EXPECT_TRUE(messages_.shown.empty());
}

TEST_F(ConvertWizardTest, CopiesATableIntoATableDrivenThroughThePages) {
  ToTargetPage();
  Click(wizard_->DestDlg(), "btnNext");
  QWidget& summary = wizard_->SummaryDlg();
  ASSERT_TRUE(summary.isVisible());
  EXPECT_TRUE(Find<QPlainTextEdit>(summary, "memSummary").toPlainText().contains("people"));
  EXPECT_EQ(Find<QTableWidget>(summary, "grdPreview").item(0, 2)->text(), "name");

  Click(summary, "btnNext");
  QWidget& convert = wizard_->ConvertDlg();
  EXPECT_TRUE(convert.isVisible());
  ASSERT_TRUE(WaitFor([&] { return Find<QPushButton>(convert, "btnClose").isEnabled(); }));
  EXPECT_FALSE(Find<QPushButton>(convert, "btnStop").isEnabled());
  EXPECT_TRUE(Find<QPushButton>(convert, "btnView").isEnabled());
  EXPECT_EQ(target_.Connection().QueryScalar("SELECT COUNT(*) FROM people"), "3");
  EXPECT_EQ(target_.Connection().QueryScalar("SELECT a_b FROM people WHERE ID = 3"), "30");
  EXPECT_EQ(target_.Connection().QueryScalar("SELECT COUNT(*) FROM people WHERE a_b IS NULL"), "1");
  EXPECT_TRUE(Find<QPlainTextEdit>(convert, "memOutput").toPlainText().contains("Converting..."));
}

TEST_F(ConvertWizardTest, AMissingControlNamesItAndThePage) {
  QWidget page;
  page.setObjectName("EmptyDlg");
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
    TWizardObjectFactory().NewWizardDialog("Table", "Map");
    FAIL() << "no error";
  } catch (const std::exception& error) {
    EXPECT_STREQ(error.what(), "Error ItemType/DlgType: Table/Map");
  }
}

}  // namespace
}  // namespace ferrox
