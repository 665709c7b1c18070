/*
 * Builds and runs the main window. Menus, toolbar buttons and tree popups share one set of named
 * actions, and SetLoggedOnState enables or disables them all in one pass. The left panel holds a
 * source tab and a target tab, each with a schema box and an object tree. The client area is a tab
 * bar above an MDI area, both handed to the pager. Logon, from the dialog or from a file named in
 * the environment, ends in CompleteLogon, which hands each side's factory to its tree view; logoff
 * undoes this and closes the child windows. Window size, splitter sizes and the selected side tab
 * are saved on close and restored on start.
 */
#include "ui/main_form.h"

#include <cstdlib>
#include <exception>
#include <filesystem>
#include <functional>

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QSplitter>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "app/app.h"
#include "app/session_object_factory.h"
#include "batch/batch_file_creator.h"
#include "dac/connection.h"
#include "db/db_dictionary.h"
#include "logon/db_logon.h"
#include "logon/db_object_factory.h"
#include "options/task_session.h"
#include "platform/settings_store.h"
#include "ui/background_task.h"
#include "ui/db_info_dlg.h"
#include "ui/db_object_view.h"
#include "ui/desktop.h"
#include "ui/dialog_factory.h"
#include "ui/file_dialogs.h"
#include "ui/form_manager.h"
#include "ui/help_commands.h"
#include "ui/icons.h"
#include "ui/mdi_pager.h"
#include "ui/message_box.h"
#include "ui/source_target_logon_form.h"
#include "wizard/convert_wizard.h"

namespace ferrox {
namespace {

// A wizard that cannot be built or loaded says why; the window goes on.
void RunGuarded(QWidget* parent, const std::function<void()>& work) {
  // Only errors derived from std::exception become a message here; any other thrown value keeps
  // going up the call chain.
  try {
    work();
  } catch (const std::exception& error) {
    Messages().Error(parent, kProductTitle, QString::fromUtf8(error.what()));
  }
}

// Settings section that holds the window's geometry, the splitter state and the selected side tab.
constexpr const char* kWindowKey = "Software\\Quelvane\\MysqlFerrox\\Window";
// Starting width of the left panel; the client area gets the rest of the 1000-pixel starting
// width, which is 767.
constexpr int kLeftPanelWidth = 233;

// One wizard entry: the action's object name, its caption, and the convert type passed to
// RunWizard.
struct WizardKind {
  const char* action;
  const char* caption;
  const char* convertType;
};
// This order is kept in the Wizard menu and in all three wizard popups.
constexpr WizardKind kWizards[] = {
    {"actWizardTable", "Table To Table Copy", "TableToTable"},
    {"actWizardQuery", "Query To Table Copy", "QueryToTable"},
    {"actWizardAllTables", "Tables To Tables Copy", "TableSetToTableSet"},
    {"actWizardSimilarTables", "Similar Tables To 1 Table Copy", "TableSetToTable"},
};

// A session entry also carries the default file suffix and the filter for the open-file dialog.
struct SessionKind {
  const char* action;
  const char* caption;
  const char* convertType;
  const char* defaultExt;
  const char* filter;
};
// Each convert type appears once in this table, so OpenSessionFile's loop opens at most one dialog
// per call.
constexpr SessionKind kSessions[] = {
    {"actOpenTableSession", "Table To Table Session", "TableToTable", "uld",
     "Import Table Session File (*.uld)"},
    {"actOpenQuerySession", "Query To Table Session", "QueryToTable", "ulq",
     "Import Query Session File (*.ulq)"},
    {"actOpenAllTableSession", "Tables To Tables Session", "TableSetToTableSet", "ula",
     "Batch Import Tables Session File (*.ula)"},
    {"actOpenSimilarTableSession", "Similar Tables To 1 Table Session", "TableSetToTable", "uls",
     "Import Similar Tables Session File (*.uls)"},
};

// Null when no TDBConvertApp instance exists; every caller checks for this before using the
// result.
TDBObjectFactory* SideFactory(bool source) {
  if (!TDBConvertApp::HasInstance()) return nullptr;
  auto& app = TDBConvertApp::Instance();
  return source ? app.SourceDBObjectFactory() : app.DestDBObjectFactory();
}

// A null factory gives an empty provider name, so captions still build; for a provider named X,
// SidePrefix gives "Source X:".
QString ProviderOf(TDBObjectFactory* factory) {
  return factory ? QString::fromStdString(factory->GetDictionary().GetProviderName()) : "";
}

}  // namespace

// The order of these steps matters. Menus and the toolbar look actions up by name, so
// CreateActions runs first. The popups are made in CreateMenus before the toolbar buttons take
// them. CreateObjects dereferences the trees, schema widgets, popups, tab bar and MDI area built
// just before it. SetLoggedOnState needs the toolbar buttons to exist.
TMainForm::TMainForm(QWidget* parent) : QMainWindow(parent) {
  setObjectName("MainForm");
  setWindowTitle("MysqlFerrox");
  setWindowIcon(DBObjectImages()[0]);
  resize(1000, 680);
  CreateActions();
  CreateMenus();
  CreateToolBar();
  splitter_ = new QSplitter(Qt::Horizontal, this);
  splitter_->setObjectName("splMain");
  splitter_->addWidget(CreateLeftPanel());
  splitter_->addWidget(CreateClientArea());
  splitter_->setStretchFactor(1, 1);
  // 233 plus 767 pixels at the start; the stretch factor above gives any later growth to the
  // client area.
  splitter_->setSizes({kLeftPanelWidth, 1000 - kLeftPanelWidth});
  setCentralWidget(splitter_);
  statusBar()->setObjectName("stbMain");
  lblServers_ = new QLabel(this);
  lblServers_->setObjectName("lblServers");
  statusBar()->addPermanentWidget(lblServers_);
  CreateObjects();
  SetLoggedOnState(false);
  setWindowTitle("MysqlFerrox");
  RestoreLayout();
}

TMainForm::~TMainForm() {
  // Lists still being read use the sides' connections and report to the views.
  WaitForBackgroundWork();
  // The pager goes before the MDI area, so the children the area frees on its way out are not
  // reported to a pager that would ask the half-freed area about them.
  delete pager_;
  pager_ = nullptr;
}

// Stores the action under its object name, so menus, the toolbar and SetLoggedOnState can all
// reach the same QAction. A second action with the same name would take over the map entry.
QAction* TMainForm::NewAction(const char* name, const QString& caption, bool enabled) {
  auto* action = new QAction(caption, this);
  action->setObjectName(name);
  action->setEnabled(enabled);
  actions_[name] = action;
  return action;
}

// Returns null for a name that was never created; every call in this form passes a name made in
// CreateActions.
QAction* TMainForm::Action(const QString& name) const {
  auto found = actions_.find(name);
  return found == actions_.end() ? nullptr : found->second;
}

// Only Logon and Exit start enabled; every other action waits for SetLoggedOnState(true).
void TMainForm::CreateActions() {
  QAction* logon = NewAction("actLogon", "Logon", true);
  logon->setIcon(GlyphIcon(TGlyph::Logon));
  logon->setToolTip("Logon");
  connect(logon, &QAction::triggered, this, &TMainForm::LogonFlow);
  QAction* logoff = NewAction("actLogoff", "Logoff");
  logoff->setIcon(GlyphIcon(TGlyph::Logoff));
  connect(logoff, &QAction::triggered, this, &TMainForm::LogoffFlow);
  QAction* exitAction = NewAction("actExit", "Exit", true);
  connect(exitAction, &QAction::triggered, this, &QWidget::close);

  connect(NewAction("actQuerySource", "Source DB Sql Query"), &QAction::triggered, this,
          [this] { formManager_->NewSourceSqlWindow(SidePrefix(true)); });
  connect(NewAction("actQueryTarget", "Target DB Sql Query"), &QAction::triggered, this,
          [this] { formManager_->NewTargetSqlWindow(SidePrefix(false)); });
  connect(NewAction("actOpenSourceSql", "Open Source DB Sql File"), &QAction::triggered, this,
          [this] { OpenSqlFile(true); });
  connect(NewAction("actOpenTargetSql", "Open Target DB Sql File"), &QAction::triggered, this,
          [this] { OpenSqlFile(false); });
  // The convert type is copied into a std::string the lambda owns, so each action keeps its own
  // type after the loop ends.
  for (const SessionKind& kind : kSessions) {
    std::string type = kind.convertType;
    connect(NewAction(kind.action, kind.caption), &QAction::triggered, this,
            [this, type] { OpenSessionFile(type); });
  }
  for (const WizardKind& kind : kWizards) {
    std::string type = kind.convertType;
    connect(NewAction(kind.action, kind.caption), &QAction::triggered, this,
            [this, type] { RunWizard(type); });
  }
  // A batch-file failure shows an error box instead of leaving the event handler.
  connect(NewAction("actCreateBatchFile", "Create Batch File"), &QAction::triggered, this, [this] {
    RunGuarded(this, [] { TConvertApp::Instance().BatchFileCreator()->CreateBatchFile(); });
  });
  // Both table-data actions share the caption "View Table Data"; only their object names and slots
  // tell them apart.
  connect(NewAction("actSourceViewTableData", "View Table Data"), &QAction::triggered, this,
          &TMainForm::ViewSourceTableData);
  connect(NewAction("actTargetViewTableData", "View Table Data"), &QAction::triggered, this,
          &TMainForm::ViewTargetTableData);
}

// Each QAction appears in several places: menus, popups and the toolbar. Enabling or disabling it
// changes all of them at once.
void TMainForm::CreateMenus() {
  QMenuBar* bar = menuBar();
  bar->setObjectName("mmMain");
  QMenu* file = bar->addMenu("&File");
  file->setObjectName("mnuFile");
  for (const char* name :
       {"actQuerySource", "actQueryTarget", "actOpenSourceSql", "actOpenTargetSql"}) {
    file->addAction(Action(name));
  }
  menuOpenSession_ = file->addMenu("Open Session");
  menuOpenSession_->setObjectName("mnuOpenSession");
  for (const SessionKind& kind : kSessions) menuOpenSession_->addAction(Action(kind.action));
  file->addSeparator();
  file->addAction(Action("actExit"));

  QMenu* wizard = bar->addMenu("&Wizard");
  wizard->setObjectName("mnuWizard");
  for (const WizardKind& kind : kWizards) wizard->addAction(Action(kind.action));

  QMenu* database = bar->addMenu("&Database");
  database->setObjectName("mnuDatabase");
  database->addAction(Action("actLogon"));
  database->addAction(Action("actLogoff"));
  database->addSeparator();
  // Entries added from a caption, like this one, are not in actions_, so SetLoggedOnState never
  // disables them.
  database->addAction("Database Information", this, [this] { ShowDBInfo(this); });

  QMenu* tools = bar->addMenu("&Tools");
  tools->setObjectName("mnuTools");
  tools->addAction(Action("actCreateBatchFile"));
  tools->addAction("Scheduled Tasks", this, [this] { formManager_->ShowTaskList(this); });

  menuWindow_ = bar->addMenu("Wi&ndow");
  menuWindow_->setObjectName("mnuWindow");
  // The Window menu is rebuilt each time it opens, so its entries always match the child windows
  // open at that moment.
  connect(menuWindow_, &QMenu::aboutToShow, this, &TMainForm::FillWindowMenu);

  QMenu* help = bar->addMenu("&Help");
  help->setObjectName("mnuHelp");
  help->addAction("Content", this, [] { OpenHelpContents(); });
  help->addSeparator();
  help->addAction("Show Log", this, [this] { formManager_->ShowLogViewer(this); });
  help->addAction("Open Exception File", this, [this] { OpenExceptionFile(this); });
  help->addSeparator();
  help->addAction("Homepage", this, [this] { OpenHomepage(this); });
  help->addAction("Support Email", this, [this] { OpenSupportEmail(this); });
  help->addSeparator();
  help->addAction("Check Update", this, [this] { dialogFactory_->ShowUpdateCheck(this); });
  help->addAction("About MysqlFerrox", this, [this] { dialogFactory_->ShowAbout(this); });

  // Popups have the form as parent, so they are freed with it.
  auto newPopup = [this](const char* name) {
    auto* menu = new QMenu(this);
    menu->setObjectName(name);
    return menu;
  };
  pmWizard_ = newPopup("pmWizard");
  pmSourceDBTree_ = newPopup("pmSourceDBTree");
  pmTargetDBTree_ = newPopup("pmTargetDBTree");
  // Every wizard action goes into three popups: the toolbar's Wizard button and the context menus
  // of both trees.
  for (const WizardKind& kind : kWizards) {
    for (QMenu* menu : {pmWizard_, pmSourceDBTree_, pmTargetDBTree_}) {
      menu->addAction(Action(kind.action));
    }
  }
  pmSession_ = newPopup("pmSession");
  for (const SessionKind& kind : kSessions) pmSession_->addAction(Action(kind.action));
  pmQuery_ = newPopup("pmQuery");
  pmQuery_->addAction(Action("actQuerySource"));
  pmQuery_->addAction(Action("actQueryTarget"));
}

// Logon and Logoff are action buttons, renamed through widgetForAction. The other buttons are
// built by addDropDown.
void TMainForm::CreateToolBar() {
  QToolBar* toolBar = addToolBar("Main");
  toolBar->setObjectName("tlbMain");
  toolBar->setMovable(false);
  toolBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  toolBar->setIconSize(QSize(20, 20));
  toolBar->addAction(Action("actLogon"));
  toolBar->widgetForAction(Action("actLogon"))->setObjectName("btnLogon");
  toolBar->addAction(Action("actLogoff"));
  toolBar->widgetForAction(Action("actLogoff"))->setObjectName("btnLogoff");
  toolBar->addSeparator();

  auto addDropDown = [this, toolBar](const char* name, const QString& caption, TGlyph glyph,
                                     QMenu* menu, const QString& hint) {
    auto* button = new QToolButton(toolBar);
    button->setObjectName(name);
    button->setText(caption);
    button->setIcon(GlyphIcon(glyph));
    button->setToolTip(hint);
    button->setAccessibleName(hint);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // InstantPopup opens the menu on a plain click. The Task button has no menu, so its clicked
    // signal opens the start dialog instead.
    if (menu) {
      button->setMenu(menu);
      button->setPopupMode(QToolButton::InstantPopup);
    }
    toolBar->addWidget(button);
    return button;
  };
  btnWizard_ = addDropDown("btnWizard", "Wizard", TGlyph::Wizard, pmWizard_, "Wizard");
  btnQuery_ = addDropDown("btnQuery", "Sql Query", TGlyph::Query, pmQuery_, "Sql Query");
  btnSession_ =
      addDropDown("btnSession", "Session", TGlyph::Session, pmSession_, "Open Session File");
  btnTaskList_ = addDropDown("btnTaskList", "Task", TGlyph::Task, nullptr, "Select Task");
  connect(btnTaskList_, &QToolButton::clicked, this,
          [this] { dialogFactory_->ShowStartDialog(this); });
}

// Tab index 0 is the source side and 1 the target side; RestoreLayout brings back the index
// SaveLayout stored.
QWidget* TMainForm::CreateLeftPanel() {
  auto* panel = new QWidget(this);
  panel->setObjectName("pnlBg");
  auto* layout = new QVBoxLayout(panel);
  layout->setContentsMargins(0, 0, 0, 0);
  pgDBs_ = new QTabWidget(panel);
  pgDBs_->setObjectName("pgDBs");
  pgDBs_->addTab(CreateSidePage(true), "Source DB");
  pgDBs_->addTab(CreateSidePage(false), "Target DB");
  layout->addWidget(pgDBs_);
  panel->setMinimumWidth(160);
  return panel;
}

// The side index, 0 for source and 1 for target, picks the slot in schemaLabels_, schemaBoxes_ and
// trees_. The object names are built from the side word, for example "cbbSourceSchema" and
// "tvTargetDB".
QWidget* TMainForm::CreateSidePage(bool source) {
  int side = source ? 0 : 1;
  const QString word = source ? "Source" : "Target";
  auto* page = new QWidget(this);
  page->setObjectName(source ? "tsSourceDB" : "tsTargetDB");
  auto* layout = new QVBoxLayout(page);
  layout->setContentsMargins(4, 4, 4, 4);
  auto* schemaPanel = new QWidget(page);
  schemaPanel->setObjectName("pnl" + word + "Schema");
  auto* row = new QHBoxLayout(schemaPanel);
  row->setContentsMargins(0, 0, 0, 0);
  schemaLabels_[side] = new QLabel("Schema", schemaPanel);
  schemaLabels_[side]->setObjectName("lbl" + word + "Schema");
  schemaBoxes_[side] = new QComboBox(schemaPanel);
  schemaBoxes_[side]->setObjectName("cbb" + word + "Schema");
  schemaBoxes_[side]->setEnabled(false);
  schemaBoxes_[side]->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  schemaBoxes_[side]->setMinimumContentsLength(8);
  schemaLabels_[side]->setBuddy(schemaBoxes_[side]);
  row->addWidget(schemaLabels_[side]);
  row->addWidget(schemaBoxes_[side], 1);
  trees_[side] = new QTreeWidget(page);
  trees_[side]->setObjectName("tv" + word + "DB");
  trees_[side]->setAccessibleName(word + " DB");
  layout->addWidget(schemaPanel);
  layout->addWidget(trees_[side], 1);
  return page;
}

// The tab bar sits above the MDI area with no spacing between them; both go to the pager in
// CreateObjects. The background is drawn a little darker than the window colour.
QWidget* TMainForm::CreateClientArea() {
  auto* area = new QWidget(this);
  area->setObjectName("pnlClient");
  auto* layout = new QVBoxLayout(area);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  pgcChild_ = new QTabBar(area);
  pgcChild_->setObjectName("pgcChild");
  pgcChild_->setTabsClosable(true);
  pgcChild_->setExpanding(false);
  pgcChild_->setDocumentMode(true);
  mdiClient_ = new QMdiArea(area);
  mdiClient_->setObjectName("mdiClient");
  mdiClient_->setViewMode(QMdiArea::SubWindowView);
  mdiClient_->setBackground(palette().color(QPalette::Window).darker(112));
  layout->addWidget(pgcChild_);
  layout->addWidget(mdiClient_, 1);
  return area;
}

// The logon dialog exists only when both sides have a factory; otherwise logonDialog_ stays null
// and LogonFlow does nothing. The start dialog's session command opens a file dialog when given an
// empty file name and opens the named file otherwise. The facades, the form manager and the views
// all get the same two factories, with source first.
void TMainForm::CreateObjects() {
  TDBObjectFactory* source = SideFactory(true);
  TDBObjectFactory* target = SideFactory(false);
  if (source && target)
    logonDialog_ = std::make_unique<TSourceTargetLogonForm>(*source, *target, this);
  dialogFactory_ = std::make_unique<TDialogFactory>(
      TStartTaskDlg::Commands{[this](const std::string& type) { RunWizard(type); },
                              [this](const std::string& type, const QString& file) {
                                if (file.isEmpty()) {
                                  OpenSessionFile(type);
                                } else {
                                  OpenSession(type, file);
                                }
                              }});
  sourceFacade_.SetFactory(source);
  targetFacade_.SetFactory(target);
  // The pager is deleted by hand in the destructor before the MDI area goes, even though the form
  // is its parent.
  pager_ = new TMDIPager(*mdiClient_, *pgcChild_, this);
  formManager_ = std::make_unique<TDBConvertFormManager>(*pager_, source, target);
  sourceView_ = new TDBObjectView(
      *trees_[0], *schemaLabels_[0], *schemaBoxes_[0], *pmSourceDBTree_,
      [this] { ViewSourceTableData(); }, this);
  targetView_ = new TDBObjectView(
      *trees_[1], *schemaLabels_[1], *schemaBoxes_[1], *pmTargetDBTree_,
      [this] { ViewTargetTableData(); }, this);
}

// Logon is enabled exactly when everything else listed here is disabled, so only one of Logon and
// Logoff can be used at a time.
void TMainForm::SetLoggedOnState(bool loggedOn) {
  loggedOn_ = loggedOn;
  Action("actLogon")->setEnabled(!loggedOn);
  for (const char* name : {"actLogoff", "actQuerySource", "actQueryTarget", "actOpenSourceSql",
                           "actOpenTargetSql", "actCreateBatchFile"}) {
    Action(name)->setEnabled(loggedOn);
  }
  for (const SessionKind& kind : kSessions) Action(kind.action)->setEnabled(loggedOn);
  for (const WizardKind& kind : kWizards) Action(kind.action)->setEnabled(loggedOn);
  for (QToolButton* button : {btnWizard_, btnSession_, btnTaskList_, btnQuery_}) {
    button->setEnabled(loggedOn);
  }
  menuOpenSession_->setEnabled(loggedOn);
}

// A cancelled or failed dialog leaves the window logged off and unchanged.
void TMainForm::LogonFlow() {
  if (!logonDialog_ || !logonDialog_->Execute()) return;
  CompleteLogon();
}

// The views take the factories through the facades, which hold the ones set in CreateObjects.
void TMainForm::CompleteLogon() {
  SetLoggedOnState(true);
  sourceView_->SetFactory(sourceFacade_.GetFactory());
  targetView_->SetFactory(targetFacade_.GetFactory());
  UpdateCaption();
  UpdateServerStatus();
}

// Returns false on every failure, so StartUp falls back to the logon dialog. Each failure except a
// missing side factory shows an error first.
bool TMainForm::LogonFromFile(const std::string& path) {
  const QString file = QString::fromStdString(path);
  std::error_code error;
  const auto permissions = std::filesystem::status(path, error).permissions();
  if (error || !std::filesystem::is_regular_file(path)) {
    Messages().Error(this, kProductTitle, "The logon file " + file + " does not exist.");
    return false;
  }
  using std::filesystem::perms;
  // Any group or other permission bit refuses the file. Mode 640 has group read and is refused;
  // mode 600 passes.
  if ((permissions & (perms::group_all | perms::others_all)) != perms::none) {
    Messages().Error(
        this, kProductTitle,
        "The logon file " + file + " may be read by other users; make it private (chmod 600).");
    return false;
  }
  TDBObjectFactory* source = SideFactory(true);
  TDBObjectFactory* target = SideFactory(false);
  if (!source || !target) return false;
  try {
    // Both sides log on from the same file, under sections "SourceDB" and "TargetDB".
    RunWhileResponsive([&] {
      source->GetLogon().LogonFromIni(path, "SourceDB");
      target->GetLogon().LogonFromIni(path, "TargetDB");
    });
  } catch (const std::exception& failure) {
    // Both sides are disconnected even if only the target failed, so a half-finished logon does
    // not stay open.
    source->GetLogon().Disconnect();
    target->GetLogon().Disconnect();
    Messages().Error(this, kProductTitle,
                     "Cannot log on with " + file + ": " + QString::fromUtf8(failure.what()));
    return false;
  }
  CompleteLogon();
  return true;
}

// For example: "MysqlFerrox -- Source X: a  Target Y: b", where X and Y are the providers and a
// and b the connection names.
void TMainForm::UpdateCaption() {
  setWindowTitle("MysqlFerrox -- Source " + ProviderOf(sourceFacade_.GetFactory()) + ": " +
                 QString::fromStdString(sourceFacade_.GetConnectionName()) + "  Target " +
                 ProviderOf(targetFacade_.GetFactory()) + ": " +
                 QString::fromStdString(targetFacade_.GetConnectionName()));
}

void TMainForm::UpdateServerStatus() {
  QStringList sides;
  for (const auto& [caption, facade] :
       {std::pair{QString("Source"), &sourceFacade_}, {QString("Target"), &targetFacade_}}) {
    TDBObjectFactory* factory = facade->GetFactory();
    // The logon read the identity while it connected: nothing here waits on a server.
    const auto* identity = factory ? &factory->GetLogon().ServerIdentity() : nullptr;
    // A side with no factory or an empty identity is left out. With only the source known, the
    // label shows only the "Source: ..." part.
    if (!identity || !*identity) continue;
    sides << caption + ": " + QString::fromStdString(ShortServerIdentity(**identity));
  }
  lblServers_->setText(sides.join("  |  "));
}

// Stops at the first side whose Disconnect returns false, and then leaves the window in its
// logged-on state.
bool TMainForm::LogoffFlow() {
  // Lists still being read use the connections about to close.
  WaitForBackgroundWork();
  // Waiting first matters: the tree views may still be reading lists over these connections.
  if (!sourceFacade_.Disconnect()) return false;
  if (!targetFacade_.Disconnect()) return false;
  SetLoggedOnState(false);
  lblServers_->clear();
  sourceView_->ClearView();
  targetView_->ClearView();
  setWindowTitle("MysqlFerrox -- Not Logged On");
  // Child windows close last, after both connections are down.
  formManager_->CloseAllChildren();
  return true;
}

// With an empty provider this still gives "Source :"; the result starts each child window's tab
// caption.
QString TMainForm::SidePrefix(bool source) const {
  const TDBFacade& facade = source ? sourceFacade_ : targetFacade_;
  return QString(source ? "Source " : "Target ") + ProviderOf(facade.GetFactory()) + ":";
}

void TMainForm::ViewSourceTableData() { ViewTableData(true); }

void TMainForm::ViewTargetTableData() { ViewTableData(false); }

// Needs a selected object and a factory. The dictionary builds the select statement from the
// schema box and the selected name, and the form manager opens it under the side's prefix.
void TMainForm::ViewTableData(bool source) {
  TDBObjectView& view = source ? *sourceView_ : *targetView_;
  QString name = view.GetSelectedObject();
  if (name.isEmpty() || !view.Factory()) {
    Messages().Warning(
        this, kProductTitle,
        source ? "Please select a source table or view." : "Please select a target table or view.");
    return;
  }
  QString statement = QString::fromStdString(view.Factory()->GetDictionary().GetSelectSql(
      view.GetSchema().toStdString(), name.toStdString()));
  if (source) {
    formManager_->ShowSourceTableData(statement, SidePrefix(true));
  } else {
    formManager_->ShowTargetTableData(statement, SidePrefix(false));
  }
}

// The dialog caption is the matching action's text. A cancelled dialog returns an empty name and
// nothing happens.
void TMainForm::OpenSessionFile(const std::string& convertType) {
  for (const SessionKind& kind : kSessions) {
    if (convertType != kind.convertType) continue;
    const QString file = FileDialogs().OpenFileName(this, {.Caption = Action(kind.action)->text(),
                                                           .Filter = kind.filter,
                                                           .DefaultSuffix = kind.defaultExt});
    if (!file.isEmpty()) OpenSession(convertType, file);
  }
}

// A type with no wizard registered gets a "not available yet" message naming the session kind. In
// both cases the main window is raised afterwards, so it returns to the front after the wizard or
// message closes.
void TMainForm::OpenSession(const std::string& convertType, const QString& fileName) {
  if (HasConvertWizard(convertType)) {
    RunGuarded(this, [&] { NewConvertWizard(convertType)->OpenSession(fileName.toStdString()); });
  } else {
    for (const SessionKind& kind : kSessions) {
      if (convertType == kind.convertType) ShowNotAvailableYet(this, kind.caption);
    }
  }
  raise();
  activateWindow();
}

// Same pattern as OpenSession, but the wizard starts empty instead of loading a session file.
void TMainForm::RunWizard(const std::string& convertType) {
  if (HasConvertWizard(convertType)) {
    RunGuarded(this, [&] { NewConvertWizard(convertType)->ShowWizard(); });
  } else {
    for (const WizardKind& kind : kWizards) {
      if (convertType == kind.convertType) ShowNotAvailableYet(this, kind.caption);
    }
  }
  raise();
  activateWindow();
}

// The form manager opens the chosen file in a new SQL window of that side, captioned with the side
// prefix.
void TMainForm::OpenSqlFile(bool source) {
  const QString file = FileDialogs().OpenFileName(
      this, {.Caption = Action(source ? "actOpenSourceSql" : "actOpenTargetSql")->text(),
             .Filter = "Sql File (*.sql)",
             .DefaultSuffix = "sql"});
  if (file.isEmpty()) return;
  if (source) {
    formManager_->OpenSourceSqlFile(file, SidePrefix(true));
  } else {
    formManager_->OpenTargetSqlFile(file, SidePrefix(false));
  }
}

// All six arrangement entries are disabled when no child is open, and the list below them is then
// skipped. After the separator comes one checkable entry per pager child, labelled with its tab
// text; the current tab is the checked one.
void TMainForm::FillWindowMenu() {
  menuWindow_->clear();
  menuWindow_->addAction("&Arrange", mdiClient_, &QMdiArea::tileSubWindows);
  menuWindow_->addAction("&Cascade", mdiClient_, &QMdiArea::cascadeSubWindows);
  menuWindow_->addAction("C&lose", mdiClient_, &QMdiArea::closeActiveSubWindow);
  menuWindow_->addAction("&Minimize All", this, [this] {
    for (QMdiSubWindow* window : mdiClient_->subWindowList()) window->showMinimized();
  });
  menuWindow_->addAction("Tile &Horizontally", this, [this] { TileChildren(Qt::Vertical); });
  menuWindow_->addAction("&Tile Vertically", this, [this] { TileChildren(Qt::Horizontal); });
  const QList<QMdiSubWindow*> windows = mdiClient_->subWindowList();
  bool enabled = !windows.isEmpty();
  for (QAction* action : menuWindow_->actions()) action->setEnabled(enabled);
  if (windows.isEmpty()) return;
  menuWindow_->addSeparator();
  for (int index = 0; index < pager_->GetChildCount(); ++index) {
    QAction* entry = menuWindow_->addAction(pgcChild_->tabText(index), this,
                                            [this, index] { pager_->ActivateChild(index); });
    entry->setCheckable(true);
    entry->setChecked(index == pgcChild_->currentIndex());
  }
}

// Windows side by side (Horizontal) or one above the other (Vertical), each the same size.
void TMainForm::TileChildren(Qt::Orientation orientation) {
  // Each child gets an equal share of the viewport. For example, 4 windows in 900 pixels are 225
  // wide each, at x 0, 225, 450 and 675. Pixels left over by integer division stay empty.
  QList<QMdiSubWindow*> windows = mdiClient_->subWindowList();
  if (windows.isEmpty()) return;
  QRect area = mdiClient_->viewport()->rect();
  int count = static_cast<int>(windows.size());
  for (int index = 0; index < count; ++index) {
    QMdiSubWindow* window = windows[index];
    // showNormal comes first, so a maximized or minimized child takes the new geometry.
    window->showNormal();
    if (orientation == Qt::Horizontal) {
      int width = area.width() / count;
      window->setGeometry(index * width, 0, width, area.height());
    } else {
      int height = area.height() / count;
      window->setGeometry(0, index * height, area.width(), height);
    }
  }
}

void TMainForm::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // startedUp_ limits StartUp to the first time the window is shown; later shows, such as a
  // restore from minimized, skip it.
  if (startedUp_) return;
  startedUp_ = true;
  // After the window is on screen, so the logon dialog opens over it.
  QTimer::singleShot(0, this, &TMainForm::StartUp);
}

// Logon is skipped when both sides are already connected. The start dialog opens only when both
// sides end up connected.
void TMainForm::StartUp() {
  if (!sourceFacade_.Connected() || !targetFacade_.Connected()) {
    // A script that started the window names its logon in the environment; without one, or
    // when it fails, the user logs on.
    const char* logonFile = std::getenv(kLogonFileVariable);
    // A failed file logon falls through to the dialog, so the user can still log on by hand.
    if (!logonFile || !*logonFile || !LogonFromFile(logonFile)) LogonFlow();
  }
  if (sourceFacade_.Connected() && targetFacade_.Connected()) {
    dialogFactory_->ShowStartDialogOnce(this);
  }
}

// The layout is saved first. The close is always accepted, after background work ends and the
// child windows are closed.
void TMainForm::closeEvent(QCloseEvent* event) {
  SaveLayout();
  WaitForBackgroundWork();
  formManager_->CloseAllChildren();
  event->accept();
}

// Each value is optional; a missing key keeps what the constructor set. Geometry and splitter
// state are stored as base64 text.
void TMainForm::RestoreLayout() {
  TSettingsStore store;
  if (auto geometry = store.ReadString(kWindowKey, "Geometry")) {
    restoreGeometry(QByteArray::fromBase64(QByteArray::fromStdString(*geometry)));
  }
  if (auto sizes = store.ReadString(kWindowKey, "Splitter")) {
    splitter_->restoreState(QByteArray::fromBase64(QByteArray::fromStdString(*sizes)));
  }
  if (auto tab = store.ReadInteger(kWindowKey, "DBTab")) {
    pgDBs_->setCurrentIndex(static_cast<int>(*tab));
  }
}

void TMainForm::SaveLayout() const {
  // Only a convenience: an unwritable settings file must not stop the window from closing.
  try {
    TSettingsStore store;
    store.WriteString(kWindowKey, "Geometry", saveGeometry().toBase64().toStdString());
    store.WriteString(kWindowKey, "Splitter", splitter_->saveState().toBase64().toStdString());
    // Saved as a plain integer; RestoreLayout passes it back to setCurrentIndex.
    store.WriteInteger(kWindowKey, "DBTab", pgDBs_->currentIndex());
  } catch (const std::exception&) {
  }
}

}  // namespace ferrox
