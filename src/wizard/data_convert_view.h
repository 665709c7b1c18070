#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <QObject>

namespace ferrox {

/// The handler of one control event of a view.
using TNotifyEvent = std::function<void()>;

/// Handlers kept while a view's events are suspended. Storing appends, also for a key already
/// present; a lookup returns the earliest entry, so a nested suspension (which stores the
/// already emptied handler again) never loses the handler the control had before.
class TNotifyEventMap {
 public:
  void Store(const std::string& key, TNotifyEvent handler);
  /// The earliest handler stored under key; empty when there is none.
  TNotifyEvent Lookup(const std::string& key) const;

 private:
  std::vector<std::pair<std::string, TNotifyEvent>> entries_;
};

/// Base of every wizard view: moves values between controls and its controller, reports
/// changes through OnChange, and can suspend the control events it registered while a
/// controller fills the controls.
class TDataConvertView {
 public:
  virtual ~TDataConvertView() = default;

  /// False after it has shown its message and focused the offending control.
  virtual bool ValidateView() { return true; }

  /// Binds a control's Qt signal to the handler kept under control name + "." + eventName
  /// (e.g. "cbbSourceSchema.OnChange") and sets that handler.
  template <class Control, class Signal>
  void Bind(Control* control, Signal signal, const std::string& eventName, TNotifyEvent handler) {
    const std::string key = Key(control, eventName);
    SetHandler(key, std::move(handler));
    QObject::connect(control, signal, control, [this, key](auto&&...) { Fire(key); });
  }
  /// Marks the event of control for suspension by DisableEvents.
  void RegisterEvent(const QObject* control, const std::string& eventName);
  void DisableEvents();
  void EnableEvents();
  bool Suspended() const { return suspended_; }

  std::function<void(TDataConvertView* sender)> OnChange;
  void DoChange() {
    if (OnChange) OnChange(this);
  }

  /// The handler now set for a key (empty while suspended).
  TNotifyEvent Handler(const std::string& key) const;

 private:
  static std::string Key(const QObject* control, const std::string& eventName);
  void SetHandler(const std::string& key, TNotifyEvent handler);
  void Fire(const std::string& key);

  std::vector<std::pair<std::string, TNotifyEvent>> handlers_;
  std::vector<std::string> registered_;
  TNotifyEventMap eventMap_;
  bool suspended_ = false;
};

/// Suspends a view's registered events for a scope.
class TSuspendedEvents {
 public:
  explicit TSuspendedEvents(TDataConvertView* view) : view_(view) {
    if (view_) view_->DisableEvents();
  }
  ~TSuspendedEvents() {
    if (view_) view_->EnableEvents();
  }
  TSuspendedEvents(const TSuspendedEvents&) = delete;
  TSuspendedEvents& operator=(const TSuspendedEvents&) = delete;

 private:
  TDataConvertView* view_;
};

}  // namespace ferrox
