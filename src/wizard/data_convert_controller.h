#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "base/rtti_util.h"
#include "wizard/data_convert_view.h"

namespace ferrox {

class TDataConvertModel;
class TPartUIPackage;

/// Base of every wizard controller: moves values between an option object of the session and
/// a view over controls of a page, validates them, and tells its parent about changes. A
/// compound controller owns its sub-controllers and lists them in SubControllers.
class TDataConvertController : public TObject {
 public:
  using ChangeEvent = std::function<void(TObject* sender)>;

  ChangeEvent OnChange;

  /// Copies the view's state into the options.
  virtual void DoSaveSessionOptions() {}
  /// Copies the options into the view.
  virtual void DoLoadSessionOptions() {}
  /// Creates the view from the attached area.
  virtual void InitUI() {}
  /// Hands the parts of the area to the sub-controllers; a compound controller must override
  /// it ("Should inherited InitUIForSubControllers for " + class name otherwise).
  virtual void InitUIForSubControllers();
  virtual bool DoValidate() { return true; }
  virtual void SetOptions(TDataConvertModel* options) { options_ = options; }

  /// Keeps the area, creates the view, wires its change event, then the sub-controllers'.
  void SetUIPackage(TPartUIPackage* area);
  /// Own state first, then each sub-controller's; a failure is logged and becomes
  /// "Can not load session".
  void LoadSessionOptions();
  /// Each sub-controller's state first, then its own; failures become "Can not save session".
  void SaveSessionOptions();
  /// The view's check, the controller's own, then each sub-controller's, stopping at the
  /// first no.
  bool ValidateAll();
  /// Refreshes the options' derived state and fires OnChange (only when OnChange is set).
  void DoChange(TObject* sender);
  /// A change below: save the own state, then report it.
  void ViewChanged(TObject* sender);
  void SaveAndNotify();

  TDataConvertModel* Options() const { return options_; }
  TPartUIPackage* UIPackage() const { return area_; }
  TDataConvertView* View() const { return view_.get(); }
  const std::vector<TDataConvertController*>& SubControllers() const { return subControllers_; }

 protected:
  /// Lists a sub-controller and routes its changes to ViewChanged.
  void AddSubController(TDataConvertController& controller);
  /// Brings the options up to date before a change is reported (a source re-reads its columns
  /// and preview rows, a target its table structure).
  virtual void RefreshOptions() {}

  TDataConvertModel* options_ = nullptr;
  TPartUIPackage* area_ = nullptr;
  std::unique_ptr<TDataConvertView> view_;
  std::vector<TDataConvertController*> subControllers_;
};

}  // namespace ferrox
