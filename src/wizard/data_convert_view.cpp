#include "wizard/data_convert_view.h"

#include <algorithm>
#include <exception>

#include "ui/message_box.h"

namespace ferrox {

void TNotifyEventMap::Store(const std::string& key, TNotifyEvent handler) {
  entries_.emplace_back(key, std::move(handler));
}

TNotifyEvent TNotifyEventMap::Lookup(const std::string& key) const {
  for (const auto& [name, handler] : entries_) {
    if (name == key) return handler;
  }
  return {};
}

std::string TDataConvertView::Key(const QObject* control, const std::string& eventName) {
  return control->objectName().toStdString() + "." + eventName;
}

void TDataConvertView::SetHandler(const std::string& key, TNotifyEvent handler) {
  for (auto& [name, current] : handlers_) {
    if (name == key) {
      current = std::move(handler);
      return;
    }
  }
  handlers_.emplace_back(key, std::move(handler));
}

TNotifyEvent TDataConvertView::Handler(const std::string& key) const {
  for (const auto& [name, handler] : handlers_) {
    if (name == key) return handler;
  }
  return {};
}

// A failure inside a control's handler (a table that cannot be read for the preview) goes to
// the user as the application's error handling would show it; the page stays as it was.
void TDataConvertView::Fire(const std::string& key) {
  // A copy: the handler may rebind or suspend events while it runs.
  TNotifyEvent handler = Handler(key);
  if (!handler) return;
  try {
    handler();
  } catch (const std::exception& error) {
    Messages().Error(nullptr, kProductTitle, QString::fromStdString(error.what()));
  }
}

void TDataConvertView::RegisterEvent(const QObject* control, const std::string& eventName) {
  const std::string key = Key(control, eventName);
  if (std::find(registered_.begin(), registered_.end(), key) == registered_.end()) {
    registered_.push_back(key);
  }
}

void TDataConvertView::DisableEvents() {
  for (const auto& key : registered_) {
    eventMap_.Store(key, Handler(key));
    SetHandler(key, {});
  }
  suspended_ = true;
}

void TDataConvertView::EnableEvents() {
  for (const auto& key : registered_) SetHandler(key, eventMap_.Lookup(key));
  suspended_ = false;
}

}  // namespace ferrox
