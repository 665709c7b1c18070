#pragma once

#include <QMainWindow>
#include <QString>
#include <map>
#include <memory>
#include <string>

#include "logon/db_facade.h"

class QAction;
class QComboBox;
class QLabel;
class QMdiArea;
class QMenu;
class QSplitter;
class QTabBar;
class QTabWidget;
class QToolButton;
class QTreeWidget;

namespace ferrox {

/// The environment variable that names the logon file the window starts with (LogonFromFile).
inline constexpr const char* kLogonFileVariable = "MYSQLFERROX_LOGON_FILE";

class TDBConvertFormManager;
class TDBObjectView;
class TDialogFactory;
class TMDIPager;
class TSourceTargetLogonForm;

/// The main window: the source and target object trees on the left, the child windows (with
/// their tab strip) on the right, and the commands that log on and off, start copies and open
/// the database tools.
class TMainForm : public QMainWindow {
  Q_OBJECT

 public:
  /// Opens a saved session of a kind in its wizard, on the summary page (File > Open Session
  /// and the start dialog's recent lists, once the file is chosen).
  void OpenSession(const std::string& convertType, const QString& fileName);
  explicit TMainForm(QWidget* parent = nullptr);
  ~TMainForm() override;

  /// The logon flow: the two-sided logon dialog, then the logged-on state.
  void LogonFlow();
  /// What follows a successful logon: logged-on state, both trees, the caption.
  void CompleteLogon();
  /// Logs both sides on with the [SourceDB] and [TargetDB] sections of a file written as a
  /// session file's are (how a script opens the window logged on, without a password on the
  /// command line), then completes the logon. The file must be private to its owner, since it
  /// may hold a password. Shows what went wrong and returns false (neither side connected).
  bool LogonFromFile(const std::string& path);
  /// The logoff flow; false when a side could not be closed (nothing changed then).
  bool LogoffFlow();
  bool LoggedOn() const { return loggedOn_; }

  /// The view-table-data step of each side (the trees' double-click).
  void ViewSourceTableData();
  void ViewTargetTableData();

  TDBObjectView& SourceView() const { return *sourceView_; }
  TDBObjectView& TargetView() const { return *targetView_; }
  TMDIPager& Pager() const { return *pager_; }
  TDBConvertFormManager& FormManager() const { return *formManager_; }
  TDialogFactory& DialogFactory() const { return *dialogFactory_; }
  TSourceTargetLogonForm& LogonDialog() const { return *logonDialog_; }
  /// The action of a name ("actLogon"); null when there is none.
  QAction* Action(const QString& name) const;

  /// The side's prefix of tab captions: "Source " or "Target " + provider + ":".
  QString SidePrefix(bool source) const;

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  QAction* NewAction(const char* name, const QString& caption, bool enabled = false);
  void CreateActions();
  void CreateMenus();
  void CreateToolBar();
  QWidget* CreateLeftPanel();
  QWidget* CreateSidePage(bool source);
  QWidget* CreateClientArea();
  void CreateObjects();
  void SetLoggedOnState(bool loggedOn);
  void UpdateCaption();
  /// The status bar names the server each side reached, as it reported itself at logon.
  void UpdateServerStatus();
  void StartUp();
  void OpenSessionFile(const std::string& convertType);
  void RunWizard(const std::string& convertType);
  void OpenSqlFile(bool source);
  void ViewTableData(bool source);
  void FillWindowMenu();
  void TileChildren(Qt::Orientation orientation);
  void RestoreLayout();
  void SaveLayout() const;

  std::map<QString, QAction*> actions_;
  QMenu* menuOpenSession_ = nullptr;
  QMenu* menuWindow_ = nullptr;
  QMenu* pmWizard_ = nullptr;
  QMenu* pmQuery_ = nullptr;
  QMenu* pmSession_ = nullptr;
  QMenu* pmSourceDBTree_ = nullptr;
  QMenu* pmTargetDBTree_ = nullptr;
  QToolButton* btnWizard_ = nullptr;
  QToolButton* btnQuery_ = nullptr;
  QToolButton* btnSession_ = nullptr;
  QToolButton* btnTaskList_ = nullptr;
  QSplitter* splitter_ = nullptr;
  QTabWidget* pgDBs_ = nullptr;
  QLabel* schemaLabels_[2] = {};
  QLabel* lblServers_ = nullptr;
  QComboBox* schemaBoxes_[2] = {};
  QTreeWidget* trees_[2] = {};
  QTabBar* pgcChild_ = nullptr;
  QMdiArea* mdiClient_ = nullptr;

  std::unique_ptr<TSourceTargetLogonForm> logonDialog_;
  std::unique_ptr<TDialogFactory> dialogFactory_;
  TDBFacade sourceFacade_;
  TDBFacade targetFacade_;
  TMDIPager* pager_ = nullptr;
  std::unique_ptr<TDBConvertFormManager> formManager_;
  TDBObjectView* sourceView_ = nullptr;
  TDBObjectView* targetView_ = nullptr;
  bool loggedOn_ = false;
  bool startedUp_ = false;
};

}  // namespace ferrox
