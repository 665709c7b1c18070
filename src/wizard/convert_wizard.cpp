/*
 * Builds and drives a conversion wizard's chain of pages. Construct creates the pages in step
 * order and wires their Next, Back and Close callbacks. It then attaches the package's areas to
 * the pages and creates the session and the view configuration whose controllers validate and save
 * those areas. Each Next handler validates and saves through a controller and then calls ShowPage.
 * Close on any page closes the others and sets ended_, which stops WaitUntilEnded.
 */
#include "wizard/convert_wizard.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QPushButton>
#include <QThread>

#include "app/session_object_factory.h"
#include "base/global_store.h"
#include "engine/convert_session.h"
#include "log/log.h"
#include "options/dest_options.h"
#include "options/source_options.h"
#include "wizard/convert_ui_package.h"
#include "wizard/data_convert_controller.h"
#include "wizard/execute_controller.h"
#include "wizard/field_map_controller.h"
#include "wizard/item_map_dlg.h"
#include "wizard/session_view_configuration.h"
#include "wizard/source_set_controllers.h"
#include "wizard/summary_controllers.h"
#include "wizard/wizard_object_factory.h"

namespace ferrox {

TConvertWizard::TConvertWizard(const TConvertTypeOptions& typeOptions)
    : typeOptions_(typeOptions) {}

// Teardown follows dependencies: the view configuration was built over the session and package, so
// it goes first. pageList_'s raw pointers are cleared before pages_ frees the pages.
TConvertWizard::~TConvertWizard() {
  // A stopped run may still be ending: it uses the session until then.
  if (viewConfiguration_) viewConfiguration_->ExecuteController().WaitUntilIdle();
  // Set before the pages are destroyed, so a CloseAll reached during teardown returns at once and
  // does not mark the wizard ended.
  closing_ = true;
  viewConfiguration_.reset();
  package_.reset();
  pageList_.clear();
  pages_.clear();
  session_.reset();
}

// pages_ owns each page while pageList_ keeps the same order as plain pointers; that order is the
// step order used by Back and SetSteps.
TWizardDlg* TConvertWizard::AddPage(const std::string& itemType, const std::string& dialogType) {
  pages_.push_back(TWizardObjectFactory().NewWizardDialog(itemType, dialogType));
  pageList_.push_back(pages_.back().get());
  return pageList_.back();
}

TWizardDlg* TConvertWizard::AddOwnPage(std::unique_ptr<TWizardDlg> page) {
  pages_.push_back(std::move(page));
  pageList_.push_back(pages_.back().get());
  return pageList_.back();
}

// Runs from each derived constructor, not the base one, because the virtual steps it calls reach
// the overrides only once the derived object is being constructed.
void TConvertWizard::Construct() {
  TConvertSessionObjectFactory& factory = GlobalStore().RequireSessionObjectFactory();
  CreateSourceDlgs();
  destDlg_ = AddPage(typeOptions_.DestType, typeOptions_.IsNToN() ? "DestSet" : "Dest");
  CreateItemMapDlg();
  summaryDlg_ = &dynamic_cast<TSummaryDlg&>(*AddPage(typeOptions_.DestType, "Summary"));
  convertDlg_ = &dynamic_cast<TConvertDlg&>(*AddPage(typeOptions_.SourceType, "Convert"));
  destDlg_->OnWizardNext = [this] { DestNext(); };
  summaryDlg_->OnWizardNext = [this] { Run(); };
  for (TWizardDlg* page : pageList_) {
    page->OnWizardBack = [this, page] { Back(*page); };
    page->OnWizardClose = [this, page] { CloseAll(*page); };
  }

  package_ = std::make_unique<TConvertUIPackage>(typeOptions_);
  // Runs after the pages exist and before the areas attach; the N-to-N override looks for btnView
  // on the convert page.
  AdjustUIPackage();
  InstallUIPackages();

  // The session comes after the package so the view configuration can be built over both;
  // AdjustSession then works on the fresh session.
  session_ = factory.NewSession(typeOptions_);
  AdjustSession();

  viewConfiguration_ = std::make_unique<TConvertSessionViewConfiguration>(*session_, *package_);
  TConvertSessionViewConfiguration& configuration = *viewConfiguration_;
  convertDlg_->OnStop = [&configuration] { configuration.ExecuteController().StopSession(); };
  convertDlg_->OnSaveSession = [&configuration] { configuration.Agent().SaveSession(); };
  convertDlg_->OnCanClose = [&configuration] { return configuration.Agent().CanClose(); };
  convertDlg_->OnViewResult = [&configuration] { configuration.ViewResult(); };

  InitStepCaptions();
  // Each page gets the whole list and its own index, and the counts match: N-to-N has five pages
  // and five captions, so index 2 is the item map page under "Map".
  for (int index = 0; index < static_cast<int>(pageList_.size()); ++index) {
    pageList_[index]->SetSteps(steps_, index);
  }
}

void TConvertWizard::ShowPage(TWizardDlg& page, TWizardDlg& current) {
  page.show();
  page.raise();
  page.activateWindow();
  // When both are the same page, hiding would remove the page just shown, so the hide is skipped.
  if (&page != &current) current.hide();
}

void TConvertWizard::Back(TWizardDlg& page) {
  // Starts at 1 because the first page has no predecessor; from the N-to-N summary (index 3), Back
  // shows the item map page (index 2).
  for (size_t index = 1; index < pageList_.size(); ++index) {
    if (pageList_[index] == &page) ShowPage(*pageList_[index - 1], page);
  }
}

void TConvertWizard::CloseAll(TWizardDlg& page) {
  // If closing the other pages leads back here through their close callbacks, the flag makes those
  // calls return without closing anything again.
  if (closing_) return;
  closing_ = true;
  for (TWizardDlg* other : pageList_) {
    if (other != &page) other->close();
  }
  closing_ = false;
  ended_ = true;
}

void TConvertWizard::Run() {
  ShowPage(*convertDlg_, *summaryDlg_);
  // finish puts the page back to idle and lets the item map controller react; it runs when the
  // session reports completion or when starting fails.
  auto finish = [this] {
    convertDlg_->SetIdle();
    viewConfiguration_->ItemMapController().AfterExecute();
  };
  try {
    // The forms are written into the session before the page switches to running, so the run uses
    // what was last entered.
    viewConfiguration_->FormMapper().SaveAll();
    convertDlg_->SetRunning();
    viewConfiguration_->ExecuteController().ExecuteSession([finish](bool) { finish(); });
  } catch (...) {
    // The page returns to idle; the error goes on to be shown.
    finish();
    throw;
  }
}

void TConvertWizard::ShowSummaryModal() {
  // The summary is refilled from the session's current options each time, so a loaded file or a
  // changed mapping shows up.
  summaryDlg_->ShowSessionSummary(*session_);
  summaryDlg_->show();
  summaryDlg_->raise();
}

void TConvertWizard::Start() { sourceDlg_->show(); }

void TConvertWizard::StartWithSession(const std::string& fileName) {
  GetLogger().Debug("Load session file: " + fileName);
  // The session is loaded through the agent and the wizard goes straight to the summary, skipping
  // the earlier pages.
  viewConfiguration_->Agent().LoadSession(fileName);
  ShowSummaryModal();
}

void TConvertWizard::WaitUntilEnded() {
  QEventLoop loop;
  while (!ended_) {
    // Each pass handles pending events for at most 50 ms and then checks ended_ again; the pages'
    // callbacks run inside this loop.
    loop.processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
  }
}

void TConvertWizard::ShowWizard() {
  Start();
  WaitUntilEnded();
}

void TConvertWizard::OpenSession(const std::string& fileName) {
  StartWithSession(fileName);
  WaitUntilEnded();
}

T1To1Wizard::T1To1Wizard(const TConvertTypeOptions& typeOptions) : TConvertWizard(typeOptions) {
  Construct();
}

void T1To1Wizard::CreateSourceDlgs() {
  sourceDlg_ = AddPage(typeOptions_.SourceType, "Source");
  sourceDlg_->HideBack();
  sourceDlg_->OnWizardNext = [this] { SourceNext(); };
}

void T1To1Wizard::InitStepCaptions() {
  steps_ = {{"Source", "Open Source"},
            {"Target", "Set Target"},
            {"Summary", "Summary"},
            {"Convert", "Convert Data"}};
}

void T1To1Wizard::InstallUIPackages() { InstallOneTargetPackages(); }

void T1To1Wizard::SourceNext() {
  if (viewConfiguration_->SourceSetController().ValidateAll()) ShowPage(*destDlg_, *sourceDlg_);
}

void T1To1Wizard::DestNext() { OneDestNext(); }

void TConvertWizard::InstallOneTargetPackages() {
  package_->SourceArea().AttachTo(sourceDlg_);
  package_->DestArea().AttachTo(destDlg_);
  // Here the field map shares the target page and the summary page carries preview, row selection
  // and misc; no item map area is attached.
  package_->FieldMapArea().AttachTo(destDlg_);
  package_->PreviewArea().AttachTo(summaryDlg_);
  package_->RowsSelectArea().AttachTo(summaryDlg_);
  package_->MiscArea().AttachTo(summaryDlg_);
  package_->ExecuteArea().AttachTo(convertDlg_);
}

void TConvertWizard::OneDestNext() {
  TConvertSessionViewConfiguration& configuration = *viewConfiguration_;
  if (!configuration.DestSetController().ValidateAll()) return;
  if (!configuration.FieldMapController().ValidateAll()) return;
  // The field map is saved before the summary is refilled, so the summary shows the mapping just
  // entered.
  configuration.FieldMapController().SaveAndNotify();
  summaryDlg_->ShowSessionSummary(*session_);
  ShowPage(*summaryDlg_, *destDlg_);
}

TNTo1Wizard::TNTo1Wizard(const TConvertTypeOptions& typeOptions) : TConvertWizard(typeOptions) {
  Construct();
}

void TNTo1Wizard::CreateSourceDlgs() {
  sourceDlg_ = AddPage(typeOptions_.SourceType, "SourceSet");
  sourceDlg_->OnWizardNext = [this] { SourceSetNext(); };
}

void TNTo1Wizard::InitStepCaptions() {
  steps_ = {{"Open Source", "Open Source Set"},
            {"Target", "Set Target"},
            {"Summary", "Summary"},
            {"Convert", "Convert Data"}};
}

void TNTo1Wizard::InstallUIPackages() { InstallOneTargetPackages(); }

void TNTo1Wizard::AdjustSession() {
  if (TDestOptions* dest = session_->DestSetOptions().DestOptions()) dest->SeveralItems = true;
}

void TNTo1Wizard::SourceSetNext() {
  auto& sourceSet =
      dynamic_cast<TNItemSourceSetController&>(viewConfiguration_->SourceSetController());
  // Ticks in the item grid are not changes of their own: the choice is saved here.
  sourceSet.ChoiceController().SaveAndNotify();
  if (!sourceSet.ValidateAll()) return;
  // The target page maps the fields of the first chosen item.
  sourceSet.SelectFirstItem();
  sourceSet.SaveAndNotify();
  ShowPage(*destDlg_, *sourceDlg_);
}

TNToNWizard::TNToNWizard(const TConvertTypeOptions& typeOptions) : TConvertWizard(typeOptions) {
  Construct();
}

void TNToNWizard::CreateSourceDlgs() {
  sourceDlg_ = AddPage(typeOptions_.SourceType, "SourceSet");
  sourceDlg_->OnWizardNext = [this] { SourceSetNext(); };
}

void TNToNWizard::CreateItemMapDlg() {
  // The item map page is made by the wizard rather than the factory and is listed right after the
  // target page, so Back from it leads to the target.
  itemMapDlg_ = AddOwnPage(std::make_unique<TItemMapDlg>());
  itemMapDlg_->OnWizardNext = [this] { ItemMapNext(); };
}

void TNToNWizard::InitStepCaptions() {
  steps_ = {{"Open Source", "Open Source Set"},
            {"Target", "Set Target Set"},
            {"Map", "Map Items"},
            {"Summary", "Summary"},
            {"Convert", "Convert Data"}};
}

void TNToNWizard::InstallUIPackages() {
  package_->SourceArea().AttachTo(sourceDlg_);
  package_->DestArea().AttachTo(destDlg_);
  package_->ItemMapArea().AttachTo(itemMapDlg_);
  package_->FieldMapArea().AttachTo(itemMapDlg_);
  package_->PreviewArea().AttachTo(summaryDlg_);
  package_->RowsSelectArea().AttachTo(summaryDlg_);
  package_->MiscArea().AttachTo(summaryDlg_);
  package_->ExecuteArea().AttachTo(convertDlg_);
}

void TNToNWizard::AdjustUIPackage() {
  if (auto* view = convertDlg_->findChild<QPushButton*>("btnView")) view->setText("View Last");
}

void TNToNWizard::SourceSetNext() {
  auto& sourceSet =
      dynamic_cast<TNItemSourceSetController&>(viewConfiguration_->SourceSetController());
  // Saving the choice reports it: the item map lists the chosen tables.
  sourceSet.ChoiceController().SaveAndNotify();
  if (!sourceSet.ValidateAll()) return;
  ShowPage(*destDlg_, *sourceDlg_);
}

void TNToNWizard::DestNext() {
  TDataConvertController& destSet = viewConfiguration_->DestSetController();
  if (!destSet.ValidateAll()) return;
  // The item map offers the tables of the schema chosen here.
  destSet.SaveAndNotify();
  ShowPage(*itemMapDlg_, *destDlg_);
}

void TNToNWizard::ItemMapNext() {
  TItemMapController& itemMap = viewConfiguration_->ItemMapController();
  if (!itemMap.ValidateAll()) return;
  itemMap.SaveSessionOptions();
  summaryDlg_->ShowSessionSummary(*session_);
  ShowPage(*summaryDlg_, *itemMapDlg_);
}

bool HasConvertWizard(const std::string& convertType) {
  return convertType == "TableToTable" || convertType == "QueryToTable" ||
         convertType == "TableSetToTable" || convertType == "TableSetToTableSet";
}

std::unique_ptr<TConvertWizard> NewConvertWizard(const std::string& convertType) {
  const TConvertTypeOptions typeOptions(convertType);
  // The two set kinds are tested first; "QueryToTable" matches neither, passes HasConvertWizard
  // and gets a T1To1Wizard.
  if (convertType == "TableSetToTableSet") return std::make_unique<TNToNWizard>(typeOptions);
  if (convertType == "TableSetToTable") return std::make_unique<TNTo1Wizard>(typeOptions);
  if (HasConvertWizard(convertType)) return std::make_unique<T1To1Wizard>(typeOptions);
  throw Error("The wizard of " + convertType + " sessions is not available yet");
}

}  // namespace ferrox
