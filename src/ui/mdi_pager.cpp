/*
 * Keeps a QTabBar and a QMdiArea in step by giving each child window an integer tag, stored both
 * in its tab's data and as a property on its QMdiSubWindow, and finding either side by that tag
 * rather than by position. AddChild creates the child, wraps it in a sub-window that deletes
 * itself on close, and adds a tab. The sub-window's destroyed signal then calls ChildClosed, which
 * removes the matching tab and activates a neighbour. Tab changes bring the tagged sub-window
 * forward. A right-click caught by the event filter records the tab for the Close/Rename menu and
 * then pops that menu up.
 */
#include "ui/mdi_pager.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QTabBar>
#include <QVBoxLayout>
#include <exception>

#include "platform/config_ini.h"
#include "ui/message_box.h"

namespace ferrox {

namespace {
// Dynamic property on each QMdiSubWindow that holds the same tag as its tab's data. Tags start at
// 1 (nextTag_), so a window without the property reads as 0 and never matches.
constexpr const char* kTagProperty = "ferroxTag";
}

// OK and Cancel end exec() with Accepted or Rejected, which RenameMenuTab tests before it reads
// NewName.
TTabRenameDlg::TTabRenameDlg(QWidget* parent) : QDialog(parent) {
  setObjectName("TabRenameDlg");
  setWindowTitle("Rename Tab Name");
  auto* form = new QFormLayout;
  lblCurrentName_ = new QLabel(this);
  lblCurrentName_->setObjectName("lblCurrentName");
  edtNewName_ = new QLineEdit(this);
  edtNewName_->setObjectName("edtNewName");
  edtNewName_->setMinimumWidth(260);
  auto* newLabel = new QLabel("New Tab name: ", this);
  newLabel->setBuddy(edtNewName_);
  form->addRow(new QLabel("Current Tab name: ", this), lblCurrentName_);
  form->addRow(newLabel, edtNewName_);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(buttons);
}

// Both the label and the editor start at the current name; the text is selected so typing replaces
// it.
void TTabRenameDlg::SetCurrentName(const QString& name) {
  lblCurrentName_->setText(name);
  edtNewName_->setText(name);
  edtNewName_->selectAll();
}

QString TTabRenameDlg::NewName() const { return edtNewName_->text(); }

TMDIPager::TMDIPager(QMdiArea& frame, QTabBar& tabs, QObject* parent)
    : QObject(parent), frame_(frame), tabs_(tabs) {
  // The menu is parented to the tab bar and the rename dialog to the bar's top-level window, so Qt
  // frees both with their parents.
  tabMenu_ = new QMenu(&tabs_);
  tabMenu_->setObjectName("pmChildTab");
  tabMenu_->addAction("Close", this, &TMDIPager::CloseMenuTab);
  tabMenu_->addAction("Rename", this, &TMDIPager::RenameMenuTab);
  renameDialog_ = new TTabRenameDlg(tabs_.window());
  // Hidden until the first child is added; ChildClosed hides it again when the last tab goes.
  tabs_.setVisible(false);
  tabs_.installEventFilter(this);
  connect(&tabs_, &QTabBar::currentChanged, this, &TMDIPager::BringTabChildToFront);
  // A tab's close button closes that tab's child widget; a tab whose sub-window is gone does
  // nothing.
  connect(&tabs_, &QTabBar::tabCloseRequested, this, [this](int index) {
    if (QWidget* child = ChildOfTab(index)) child->close();
  });
}

// Loads the config file from its default path on every call.
QString TMDIPager::SupportAddress() {
  return QString::fromStdString(TConfigIni::Load(TConfigIni::DefaultPath()).SupportEmail);
}

// A create() that throws a std::exception and one that returns null end the same way: an error box
// and a null result, with no tag used up.
QWidget* TMDIPager::AddChild(const std::function<QWidget*()>& create, const QString& caption) {
  QWidget* child = nullptr;
  try {
    child = create();
  } catch (const std::exception&) {
    child = nullptr;
  }
  if (!child) {
    Messages().Error(&frame_, "System Error",
                     "Form create error, please send mail to " + SupportAddress() + "!");
    return nullptr;
  }
  // Tags only increase, so the tag of a closed child can never match a newer one.
  int tag = nextTag_++;
  child->setWindowTitle(caption);
  // Both the child and its sub-window delete themselves on close. The sub-window's destroyed
  // signal removes the tab. The tag is captured by value because the window is gone when the
  // signal fires.
  child->setAttribute(Qt::WA_DeleteOnClose);
  QMdiSubWindow* window = frame_.addSubWindow(child);
  window->setAttribute(Qt::WA_DeleteOnClose);
  window->setProperty(kTagProperty, tag);
  connect(window, &QObject::destroyed, this, [this, tag] { ChildClosed(tag); });
  int tab = tabs_.addTab(caption);
  tabs_.setTabData(tab, tag);
  tabs_.setVisible(true);
  window->showMaximized();
  tabs_.setCurrentIndex(tab);
  // Set directly because the first tab becomes current inside addTab, before its tag is stored.
  // setCurrentIndex then emits nothing, so the currentChanged handler never finds this window.
  frame_.setActiveSubWindow(window);
  return child;
}

// Selecting a tab that is already current emits no currentChanged, so the sub-window is brought
// forward explicitly as well.
void TMDIPager::ActivateChild(int tabIndex) {
  if (tabIndex < 0 || tabIndex >= tabs_.count()) return;
  tabs_.setCurrentIndex(tabIndex);
  BringTabChildToFront(tabIndex);
}

void TMDIPager::CloseAllChildren() {
  // Walks from the last tab down. Each delete destroys a sub-window whose destroyed handler
  // removes its tab at once, which moves every later index.
  for (int index = tabs_.count() - 1; index >= 0; --index) {
    if (QMdiSubWindow* window = SubWindowOfTag(tabs_.tabData(index).toInt())) {
      window->close();
      // Freed now, not at the next turn of the event loop, so the tabs go at once.
      delete window;
    }
  }
}

int TMDIPager::GetChildCount() const { return tabs_.count(); }

// Goes from the tab to its child through the tag. Returns null for an index out of range or for a
// tab whose sub-window no longer exists.
QWidget* TMDIPager::ChildOfTab(int tabIndex) const {
  if (tabIndex < 0 || tabIndex >= tabs_.count()) return nullptr;
  QMdiSubWindow* window = SubWindowOfTag(tabs_.tabData(tabIndex).toInt());
  return window ? window->widget() : nullptr;
}

void TMDIPager::SelectTabForMenu(int tabIndex) {
  if (tabIndex < 0 || tabIndex >= tabs_.count()) return;
  menuTabIndex_ = tabIndex;
  ActivateChild(tabIndex);
}

// Closes the sub-window (the child's parent widget), which deletes itself and so removes the tab.
// A menuTabIndex_ of -1 finds no child and does nothing.
void TMDIPager::CloseMenuTab() {
  if (QWidget* child = ChildOfTab(menuTabIndex_)) child->parentWidget()->close();
}

// The tag is read before exec() because the tab may close or move while the dialog runs. The tab
// is looked up again afterwards, and a blank name changes nothing.
void TMDIPager::RenameMenuTab() {
  if (menuTabIndex_ < 0 || menuTabIndex_ >= tabs_.count()) return;
  int tag = tabs_.tabData(menuTabIndex_).toInt();
  renameDialog_->SetCurrentName(tabs_.tabText(menuTabIndex_));
  if (renameDialog_->exec() != QDialog::Accepted) return;
  QString name = renameDialog_->NewName();
  if (name.trimmed().isEmpty()) return;
  int tab = TabOfTag(tag);
  if (tab < 0) return;
  // The new name goes to the tab, to the sub-window title and to the child's own title.
  tabs_.setTabText(tab, name);
  if (QMdiSubWindow* window = SubWindowOfTag(tag)) {
    window->setWindowTitle(name);
    if (window->widget()) window->widget()->setWindowTitle(name);
  }
}

// Runs from the sub-window's destroyed signal; a tag that has no tab left returns at once.
void TMDIPager::ChildClosed(int tag) {
  int tab = TabOfTag(tag);
  if (tab < 0) return;
  {
    // Removing a tab moves the current index on its own; the child to show is chosen below.
    QSignalBlocker quiet(&tabs_);
    tabs_.removeTab(tab);
  }
  // The remembered menu tab is forgotten when it is the one removed.
  if (menuTabIndex_ == tab) menuTabIndex_ = -1;
  if (tabs_.count() == 0) {
    tabs_.setVisible(false);
    return;
  }
  // Shows the tab left of the removed one, or the new last tab when the first was removed.
  // Removing index 2 of 4 shows index 1. Removing index 0 of 3 shows index 1, the last of the 2
  // that remain.
  ActivateChild(tab > 0 ? tab - 1 : tabs_.count() - 1);
}

int TMDIPager::TabOfTag(int tag) const {
  for (int index = 0; index < tabs_.count(); ++index) {
    if (tabs_.tabData(index).toInt() == tag) return index;
  }
  return -1;
}

QMdiSubWindow* TMDIPager::SubWindowOfTag(int tag) const {
  for (QMdiSubWindow* window : frame_.subWindowList()) {
    if (window->property(kTagProperty).toInt() == tag) return window;
  }
  return nullptr;
}

// Handler of currentChanged and the second step of ActivateChild: makes the tagged sub-window
// active and raises it.
void TMDIPager::BringTabChildToFront(int tabIndex) {
  if (tabIndex < 0 || tabIndex >= tabs_.count()) return;
  if (QMdiSubWindow* window = SubWindowOfTag(tabs_.tabData(tabIndex).toInt())) {
    frame_.setActiveSubWindow(window);
    window->raise();
  }
}

// Only right-button presses over a tab are consumed, so the tab bar never handles them itself.
// Every other event passes on.
bool TMDIPager::eventFilter(QObject* watched, QEvent* event) {
  if (watched == &tabs_ && event->type() == QEvent::MouseButtonPress) {
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() == Qt::RightButton) {
      int tab = tabs_.tabAt(mouse->position().toPoint());
      if (tab >= 0) {
        SelectTabForMenu(tab);
        tabMenu_->popup(mouse->globalPosition().toPoint());
        return true;
      }
    }
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace ferrox
