/*
 * Tests for a pager that keeps a tab bar and an MDI area in step. Each test builds a window
 * holding both, adds plain child widgets through AddChild with a caption, and checks the tab
 * texts, the active subwindow and the strip's visibility. Menu actions go through two calls:
 * SelectTabForMenu picks a tab, then CloseMenuTab or RenameMenuTab acts on it. Removing a tab
 * after a close happens later in the event loop, so those checks poll with WaitFor.
 */
#include "ui/mdi_pager.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTabBar>
#include <stdexcept>

#include "support/test_env.h"
#include "ui/support/gui_test_support.h"

namespace ferrox {
namespace {

using testing::RecordingMessages;
using testing::WhenModalOpens;

class MDIPagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window_.resize(800, 600);
    // The member initializers have already created area_ and tabs_ as children of window_, so
    // dereferencing them here is valid.
    pager_ = new TMDIPager(*area_, *tabs_, &window_);
    window_.show();
  }

  // The pager goes first, as in the main window, so the area's children freed with it are not
  // reported to it.
  void TearDown() override { delete pager_; }

  // The factory lambda builds a fresh widget on each call. The return value is the placed child,
  // or nullptr when the factory throws, as the last test shows.
  QWidget* Add(const QString& caption) {
    return pager_->AddChild([] { return new QWidget; }, caption);
  }

  QStringList TabTexts() const {
    QStringList texts;
    for (int index = 0; index < tabs_->count(); ++index) texts << tabs_->tabText(index);
    return texts;
  }

  // Declared before the widgets, so it is constructed first and destroyed last.
  testing::ScopedHome home_;
  QWidget window_;
  QMdiArea* area_ = new QMdiArea(&window_);
  QTabBar* tabs_ = new QTabBar(&window_);
  TMDIPager* pager_ = nullptr;
};

struct ClosingCase {
  const char* name;
  int closed;
  const char* activeAfter;
};

TEST_F(MDIPagerTest, ClosingAChildActivatesTheTabBeforeItOrTheLastOne) {
  // Trace with tabs a, b, c: closing index 0 leaves no tab before it, so the last one, "c",
  // becomes current. Closing index 1 activates "a", and closing index 2 activates "b".
  const ClosingCase cases[] = {{"first", 0, "c"}, {"second", 1, "a"}, {"third", 2, "b"}};
  for (const ClosingCase& closing : cases) {
    SCOPED_TRACE(closing.name);
    pager_->CloseAllChildren();
    Add("a");
    Add("b");
    Add("c");
    // Closes the subwindow frame, which is the child's parent, just as the user would.
    pager_->ChildOfTab(closing.closed)->parentWidget()->close();
    ASSERT_TRUE(testing::WaitFor([&] { return tabs_->count() == 2; }));
    EXPECT_EQ(tabs_->tabText(tabs_->currentIndex()), closing.activeAfter);
    EXPECT_EQ(area_->activeSubWindow()->widget(), pager_->ChildOfTab(tabs_->currentIndex()));
  }
}

TEST_F(MDIPagerTest, TabStripShowsOnlyWhileChildrenAreOpenAndCloseAllClosesThemAll) {
  EXPECT_FALSE(tabs_->isVisible());
  Add("one");
  Add("one");  // the same caption twice gives two windows
  EXPECT_TRUE(tabs_->isVisible());
  EXPECT_EQ(pager_->GetChildCount(), 2);
  EXPECT_EQ(area_->subWindowList().size(), 2);
  pager_->CloseAllChildren();
  EXPECT_EQ(pager_->GetChildCount(), 0);
  EXPECT_TRUE(area_->subWindowList().isEmpty());
  EXPECT_FALSE(tabs_->isVisible());
}

TEST_F(MDIPagerTest, SwitchingTabsBringsTheirChildForward) {
  QWidget* first = Add("first");
  Add("second");
  tabs_->setCurrentIndex(0);
  EXPECT_EQ(area_->activeSubWindow()->widget(), first);
  pager_->SelectTabForMenu(1);
  EXPECT_EQ(pager_->MenuTabIndex(), 1);
  pager_->CloseMenuTab();
  ASSERT_TRUE(testing::WaitFor([&] { return tabs_->count() == 1; }));
  EXPECT_EQ(TabTexts(), QStringList{"first"});
}

TEST_F(MDIPagerTest, RenameKeepsTheNameAsTypedAndIgnoresBlanks) {
  struct Case {
    const char* typed;
    const char* expected;
  };
  // Input that is all blanks or empty leaves "old". " x " is kept with its spaces, not trimmed.
  const Case cases[] = {{"   ", "old"}, {" x ", " x "}, {"", "old"}};
  for (const Case& rename : cases) {
    SCOPED_TRACE(rename.typed);
    pager_->CloseAllChildren();
    QWidget* child = Add("old");
    pager_->SelectTabForMenu(0);
    // Registered before RenameMenuTab opens the dialog. It fills "edtNewName" and accepts while
    // the dialog is modal.
    WhenModalOpens([&](QWidget* dialog) {
      dialog->findChild<QLineEdit*>("edtNewName")->setText(rename.typed);
      static_cast<QDialog*>(dialog)->accept();
    });
    pager_->RenameMenuTab();
    EXPECT_EQ(tabs_->tabText(0), rename.expected);
    EXPECT_EQ(child->windowTitle(), rename.expected);
  }
}

TEST_F(MDIPagerTest, AChildThatCannotBeCreatedIsReportedAndGetsNoTab) {
  RecordingMessages messages;
  QWidget* child = pager_->AddChild([]() -> QWidget* { throw std::runtime_error("no"); }, "x");
  EXPECT_EQ(child, nullptr);
  EXPECT_EQ(tabs_->count(), 0);
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].Title, "System Error");
  EXPECT_TRUE(messages.shown[0].Text.startsWith("Form create error, please send mail to "));
}

}  // namespace
}  // namespace ferrox
