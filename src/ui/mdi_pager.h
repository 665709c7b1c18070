#pragma once

#include <QDialog>
#include <QObject>
#include <QString>
#include <functional>

class QLabel;
class QLineEdit;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QTabBar;

namespace ferrox {

/// Asks for a new tab name: the current one in lblCurrentName, the new one in edtNewName.
class TTabRenameDlg : public QDialog {
  Q_OBJECT

 public:
  explicit TTabRenameDlg(QWidget* parent = nullptr);
  void SetCurrentName(const QString& name);
  QString NewName() const;

 private:
  QLabel* lblCurrentName_;
  QLineEdit* edtNewName_;
};

/// Keeps the tab strip over the MDI area in step with its child windows: one tab per child,
/// both carrying the same tag, so switching tabs brings the child forward and closing a child
/// removes its tab.
class TMDIPager : public QObject {
  Q_OBJECT

 public:
  TMDIPager(QMdiArea& frame, QTabBar& tabs, QObject* parent = nullptr);

  /// Creates the child with create(), shows it maximised under a new tab; a child that cannot
  /// be created is reported in a "System Error" box and gets no tab. Returns the child or null.
  QWidget* AddChild(const std::function<QWidget*()>& create, const QString& caption);
  void ActivateChild(int tabIndex);
  /// Closes every child, the last first.
  void CloseAllChildren();
  int GetChildCount() const;

  /// The child of a tab, or null.
  QWidget* ChildOfTab(int tabIndex) const;
  QTabBar& Tabs() const { return tabs_; }
  QMenu& TabMenu() const { return *tabMenu_; }
  TTabRenameDlg& RenameDialog() const { return *renameDialog_; }
  /// The tab last right-clicked, whose child "Close" and "Rename" act on.
  int MenuTabIndex() const { return menuTabIndex_; }
  /// Right-click on a tab: selects it, brings its child forward, remembers it for the menu.
  void SelectTabForMenu(int tabIndex);
  /// "Close" and "Rename" of the tab menu.
  void CloseMenuTab();
  void RenameMenuTab();

  /// The address in the "System Error" text.
  static QString SupportAddress();

 private:
  void ChildClosed(int tag);
  int TabOfTag(int tag) const;
  QMdiSubWindow* SubWindowOfTag(int tag) const;
  void BringTabChildToFront(int tabIndex);
  bool eventFilter(QObject* watched, QEvent* event) override;

  QMdiArea& frame_;
  QTabBar& tabs_;
  QMenu* tabMenu_;
  TTabRenameDlg* renameDialog_;
  int menuTabIndex_ = -1;
  int nextTag_ = 1;
};

}  // namespace ferrox
