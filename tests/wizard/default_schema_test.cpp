// The schema the wizard's pages start on follows the main window's tree: the schema the user
// chose there, else the side's own database, and never a system schema the user did not pick.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTreeWidget>

#include "logon/db_object_factory.h"
#include "db/db_dictionary.h"
#include "engine/convert_session.h"
#include "options/table_dest_options.h"
#include "ui/db_object_view.h"
#include "wizard_fixture.h"

namespace ferrox {
namespace {

// The main window's schema tree of one side, built from its real parts.
struct SchemaTree {
  QTreeWidget tree;
  QLabel label;
  QComboBox box;
  QMenu menu;
  TDBObjectView view{tree, label, box, menu, nullptr};

  SchemaTree() {
    QObject::connect(&view, &TDBObjectView::Filled, [this] { filled = true; });
  }
  // Shows the side as a new logon does and waits until its lists are read.
  void Show(TDBObjectFactory& side) {
    filled = false;
    view.SetFactory(&side);
    ASSERT_TRUE(testing::WaitFor([&] { return filled; }));
  }
  // The user picks a schema in the tree's drop-down.
  void Choose(const std::string& schema) {
    const int index = box.findText(QString::fromStdString(schema));
    ASSERT_GE(index, 0) << schema;
    if (index == box.currentIndex()) return;
    filled = false;
    box.setCurrentIndex(index);
    ASSERT_TRUE(testing::WaitFor([&] { return filled; }));
  }
  bool filled = false;
};

struct DefaultCase {
  const char* Name;
  const char* LogonDatabase;  ///< "" = the test's own target schema
  const char* TreeChoice;     ///< "" = nothing chosen; "target" = the test's target schema
  const char* Expected;       ///< "target", or a schema name
};

class DefaultSchemaTest : public testing::WizardTest,
                          public ::testing::WithParamInterface<DefaultCase> {
 protected:
  std::string Named(const char* name) const {
    return std::string(name) == "target" ? target_.Schema() : std::string(name);
  }
};

TEST_P(DefaultSchemaTest, TheTargetPageStartsOnTheTreesSchema) {
  const DefaultCase& c = GetParam();
  target_.Connection().ExecSQL("CREATE TABLE people (id INT PRIMARY KEY)");
  source_.Connection().ExecSQL("CREATE TABLE people (id INT PRIMARY KEY)");
  if (*c.LogonDatabase) testing::LogOn(testing::Side(false), c.LogonDatabase);
  SchemaTree tree;
  tree.Show(testing::Side(false));
  EXPECT_FALSE(IsSystemSchema(tree.box.currentText().toStdString()))
      << "the tree starts on " << tree.box.currentText().toStdString();
  if (*c.TreeChoice) tree.Choose(Named(c.TreeChoice));

  Start("TableToTable");
  Choose(wizard_->SourceDlg(), "cbbSourceTable", "people");
  Click(wizard_->SourceDlg(), "btnNext");
  QWidget& dest = wizard_->DestDlg();
  const std::string shown = Find<QComboBox>(dest, "cbbDestSchema").currentText().toStdString();
  EXPECT_EQ(shown, Named(c.Expected));
  EXPECT_EQ(shown, tree.box.currentText().toStdString());

  // The summary and the session say the same schema as the page.
  if (shown != target_.Schema()) return;
  EXPECT_EQ(Find<QComboBox>(dest, "cbbDestTable").currentText(), "people");
  Click(dest, "btnNext");
  ASSERT_TRUE(wizard_->SummaryDlg().isVisible()) << LastMessage().toStdString();
  EXPECT_TRUE(Find<QPlainTextEdit>(wizard_->SummaryDlg(), "memSummary")
                  .toPlainText()
                  .contains(QString::fromStdString("Table: " + target_.Schema() + ".people")));
  auto* options =
      dynamic_cast<TTableDestOptions*>(wizard_->Session().DestSetOptions().DestOptions());
  ASSERT_NE(options, nullptr);
  EXPECT_EQ(options->Schema(), target_.Schema());
}

INSTANTIATE_TEST_SUITE_P(
    Tree, DefaultSchemaTest,
    ::testing::Values(DefaultCase{"ChosenInTheTreeOverTheLogonsSys", "sys", "target", "target"},
                      DefaultCase{"TheLogonsOwnDatabase", "", "", "target"},
                      DefaultCase{"ASystemSchemaTheUserChose", "", "mysql", "mysql"}),
    [](const auto& info) { return std::string(info.param.Name); });

// Without a choice in the tree, a side logged on to a system schema starts elsewhere.
TEST_F(DefaultSchemaTest, ASystemLogonDatabaseIsNoDefaultOfTheSourcePage) {
  testing::LogOn(testing::Side(true), "information_schema");
  Start("TableToTable");
  const std::string shown =
      Find<QComboBox>(wizard_->SourceDlg(), "cbbSourceSchema").currentText().toStdString();
  EXPECT_FALSE(shown.empty());
  EXPECT_FALSE(IsSystemSchema(shown)) << shown;
}

}  // namespace
}  // namespace ferrox
