/*
 * Wires one convert session to its wizard forms. The constructor creates eight controllers: six
 * through the factory and two directly. It registers all eight with the form mapper, binds each to
 * its part of the session options and then to its UI area, and routes change events between them.
 * The mapper's load, save and validate passes visit the controllers in registration order. The
 * save/load agent runs these passes around saving, closing and loading.
 */
#include "wizard/session_view_configuration.h"

#include "engine/convert_session.h"
#include "options/convert_rows_select_options.h"
#include "options/dest_options.h"
#include "options/item_map_options.h"
#include "options/source_options.h"
#include "ui/background_task.h"
#include "ui/message_box.h"
#include "wizard/convert_ui_package.h"
#include "wizard/dest_controllers.h"
#include "wizard/execute_controller.h"
#include "wizard/field_map_controller.h"
#include "wizard/session_saver.h"
#include "wizard/summary_controllers.h"
#include "wizard/wizard_object_factory.h"

namespace ferrox {
namespace {

template <class T>
std::unique_ptr<T> Typed(std::unique_ptr<TDataConvertController> controller) {
  // Hands ownership of the controller to TRttiUtil::CastTo as a TObject, which returns it typed as
  // T.
  return TRttiUtil::CastTo<T>(std::unique_ptr<TObject>(controller.release()));
}

}  // namespace

void TConvertSessionFormMapper::LoadAll() {
  for (auto* controller : controllers_) controller->LoadSessionOptions();
}

void TConvertSessionFormMapper::SaveAll() {
  for (auto* controller : controllers_) controller->SaveSessionOptions();
}

bool TConvertSessionFormMapper::ValidateAll() {
  // Stops at the first controller that fails, so later controllers are not validated.
  for (auto* controller : controllers_) {
    if (!controller->ValidateAll()) return false;
  }
  return true;
}

TConvertSessionSaveLoadAgent::TConvertSessionSaveLoadAgent(TConvertSession& session,
                                                           TConvertSessionFormMapper& mapper)
    : session_(session), mapper_(mapper) {}

bool TConvertSessionSaveLoadAgent::SaveSession() {
  // The forms are written into the options only after every form validates. The Save Session
  // dialog comes after that.
  if (!mapper_.ValidateAll()) return false;
  mapper_.SaveAll();
  return TSessionManager::ForApplication().SaveAs(session_);
}

bool TConvertSessionSaveLoadAgent::CanClose() {
  try {
    // The forms are saved into the session first, so the session holds what the forms show before
    // the user is asked whether to save.
    mapper_.SaveAll();
    TSessionManager manager = TSessionManager::ForApplication();
    // If nothing is to be saved, or the user answers No, the wizard closes at once. Invalid forms
    // keep it open. Otherwise the outcome of SaveAs does not affect closing.
    if (!manager.SaveIfWanted(session_)) return true;
    if (!mapper_.ValidateAll()) return false;
    manager.SaveAs(session_);
    return true;
  } catch (const std::exception&) {
    // Closing must always be possible: a failure to save is no reason to keep the wizard.
    return true;
  }
}

void TConvertSessionSaveLoadAgent::LoadSession(const std::string& fileName) {
  // Loading reads the source's first rows and the target's structure from both servers.
  RunWhileResponsive([this, &fileName] { session_.LoadFromFile(fileName); });
  // The forms are refreshed only after loading, so they show the options just read from the file.
  mapper_.LoadAll();
}

TConvertSessionViewConfiguration::TConvertSessionViewConfiguration(TConvertSession& session,
                                                                   TConvertUIPackage& package)
    : session_(session) {
  const TWizardObjectFactory factory(session.Factory());
  const TConvertTypeOptions& type = session.TypeOptions();
  sourceSet_ = factory.NewSourceSetController(type);
  sourceSet_->OnChange = [this](TObject*) { SourceChanged(); };
  destSet_ = factory.NewDestSetController(type);
  destSet_->OnChange = [this](TObject*) { DestChanged(); };
  itemMap_ = Typed<TItemMapController>(factory.NewItemMapController(type));
  fieldMap_ = Typed<TFieldMapController>(factory.NewFieldMapController(type));
  fieldMap_->OnChange = [this](TObject*) { FieldMapChanged(); };
  preview_ = Typed<TPreviewController>(factory.NewPreviewController(type));
  rowsSelect_ = std::make_unique<TConvertRowsSelectController>();
  execute_ = Typed<TConvertSessionExecuteController>(factory.NewExecuteController(type));
  misc_ = std::make_unique<TConvertMiscController>();

  // The order of this list is the order in which LoadAll, SaveAll and ValidateAll visit the
  // controllers.
  for (TDataConvertController* controller :
       {sourceSet_.get(), destSet_.get(), static_cast<TDataConvertController*>(itemMap_.get()),
        static_cast<TDataConvertController*>(fieldMap_.get()),
        static_cast<TDataConvertController*>(preview_.get()), rowsSelect_.get(),
        static_cast<TDataConvertController*>(execute_.get()), misc_.get()}) {
    mapper_.Add(*controller);
  }

  sourceSet_->SetOptions(&session.SourceSetOptions());
  destSet_->SetOptions(&session.DestSetOptions());
  // Only a one-item target set also receives the source set options.
  if (auto* dest = dynamic_cast<T1ItemDestSetController*>(destSet_.get())) {
    dest->SetSourceSetOptions(&session.SourceSetOptions());
  }
  itemMap_->SetOptions(&session.ItemMapOptions());
  // The field map and preview are bound to the source and dest options the set options hold at
  // this moment.
  BindCurrentItems();
  rowsSelect_->SetOptions(&session.RowsSelectOptions());
  execute_->SetSession(&session);
  misc_->SetOptions(&session.MiscOptions());
  agent_ = std::make_unique<TConvertSessionSaveLoadAgent>(session, mapper_);

  // UI areas are attached only after every controller has its options.
  sourceSet_->SetUIPackage(&package.SourceArea());
  destSet_->SetUIPackage(&package.DestArea());
  itemMap_->SetUIPackage(&package.ItemMapArea());
  fieldMap_->SetUIPackage(&package.FieldMapArea());
  preview_->SetUIPackage(&package.PreviewArea());
  rowsSelect_->SetUIPackage(&package.RowsSelectArea());
  execute_->SetUIPackage(&package.ExecuteArea());
  misc_->SetUIPackage(&package.MiscArea());
}

TConvertSessionViewConfiguration::~TConvertSessionViewConfiguration() = default;

void TConvertSessionViewConfiguration::BindCurrentItems() {
  TSourceOptions* source = session_.SourceSetOptions().SourceOptions();
  TDestOptions* dest = session_.DestSetOptions().DestOptions();
  fieldMap_->SetSourceOptions(source);
  fieldMap_->SetDestOptions(dest);
  preview_->SetSourceOptions(source);
  preview_->SetDestOptions(dest);
}

void TConvertSessionViewConfiguration::SourceChanged() {
  // A source change reaches the one-item target set, the item map, the field map and the preview.
  // In this class, the preview hears of other changes only through FieldMapChanged.
  if (auto* dest = dynamic_cast<T1ItemDestSetController*>(destSet_.get())) dest->SourceChanged();
  itemMap_->SourceChanged();
  fieldMap_->SourceChanged();
  preview_->SourceChanged();
}

void TConvertSessionViewConfiguration::DestChanged() {
  itemMap_->DestChanged();
  fieldMap_->DestChanged();
}

void TConvertSessionViewConfiguration::FieldMapChanged() { preview_->FieldMapChanged(); }

void TConvertSessionViewConfiguration::ViewResult() {
  // Each cast matches at most one kind of target set. For any other kind, nothing happens.
  if (auto* dest = dynamic_cast<T1ItemDestSetController*>(destSet_.get())) dest->ViewResult();
  if (auto* dest = dynamic_cast<TNItemDestSetController*>(destSet_.get())) dest->ViewResult();
}

}  // namespace ferrox
