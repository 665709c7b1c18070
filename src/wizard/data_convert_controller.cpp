/*
 * Implements the lifecycle shared by every wizard controller. SetUIPackage creates the view,
 * routes the view's OnChange to ViewChanged and then lets a compound controller attach its parts.
 * Loading runs parent first and children after; saving runs children first and parent last. Any
 * std::exception is logged and rethrown as a generic error. A change from a view or a
 * sub-controller saves this controller's own state, refreshes its derived options and reaches the
 * parent through OnChange.
 */
#include "wizard/data_convert_controller.h"

#include "log/log.h"
#include "options/data_convert_model.h"
#include "wizard/ui_package.h"

namespace ferrox {

void TDataConvertController::InitUIForSubControllers() {
  // Sub-controllers without an override would never get an area, so the base version refuses to
  // run when any are listed.
  if (!subControllers_.empty()) {
    throw Error("Should inherited InitUIForSubControllers for " + ClassName());
  }
}

void TDataConvertController::SetUIPackage(TPartUIPackage* area) {
  area_ = area;
  InitUI();
  if (view_) view_->OnChange = [this](TDataConvertView*) { ViewChanged(this); };
  InitUIForSubControllers();
}

void TDataConvertController::LoadSessionOptions() {
  try {
    DoLoadSessionOptions();
    for (auto* controller : subControllers_) controller->LoadSessionOptions();
  } catch (const std::exception& error) {
    GetLogger().Error("Class: " + ClassName() + ".LoadSessionOptions, " + error.what());
    throw Error("Can not load session");
  }
}

void TDataConvertController::SaveSessionOptions() {
  try {
    for (auto* controller : subControllers_) controller->SaveSessionOptions();
    DoSaveSessionOptions();
  } catch (const std::exception& error) {
    GetLogger().Error("Class: " + ClassName() + ".SaveSessionOptions, " + error.what());
    throw Error("Can not save session");
  }
}

bool TDataConvertController::ValidateAll() {
  if (view_ && !view_->ValidateView()) return false;
  if (!DoValidate()) return false;
  for (auto* controller : subControllers_) {
    if (!controller->ValidateAll()) return false;
  }
  return true;
}

void TDataConvertController::DoChange(TObject* sender) {
  if (!OnChange) return;
  RefreshOptions();
  OnChange(sender);
}

void TDataConvertController::ViewChanged(TObject* sender) {
  DoSaveSessionOptions();
  DoChange(sender);
}

void TDataConvertController::SaveAndNotify() {
  SaveSessionOptions();
  DoChange(nullptr);
}

void TDataConvertController::AddSubController(TDataConvertController& controller) {
  subControllers_.push_back(&controller);
  // This replaces any OnChange the child had, so a change below saves this controller's state
  // before bubbling up.
  controller.OnChange = [this](TObject* sender) { ViewChanged(sender); };
}

}  // namespace ferrox
