#pragma once

#include <string>

#include <QWidget>

#include "base/rtti_util.h"

namespace ferrox {

/// Finds the controls a part of the wizard needs on a page by their object names and keeps
/// references to them (the page owns the controls).
class TUIPackage : public TObject {
 public:
  virtual void AttachTo(QWidget* page) = 0;

 protected:
  /// A required control; a missing one raises "Can not find '" + name + "' in '" + page + "'".
  template <class T>
  static T* Need(QWidget* page, const char* name) {
    T* control = page->findChild<T*>(QString::fromUtf8(name));
    if (!control) {
      throw Error("Can not find '" + std::string(name) + "' in '" +
                  page->objectName().toStdString() + "'");
    }
    return control;
  }
  /// An optional control: null when the page has none.
  template <class T>
  static T* May(QWidget* page, const char* name) {
    return page->findChild<T*>(QString::fromUtf8(name));
  }
};

/// One area of the wizard's package; by itself an empty area whose AttachTo does nothing.
class TPartUIPackage : public TUIPackage {
 public:
  void AttachTo(QWidget* page) override {}
};

}  // namespace ferrox
