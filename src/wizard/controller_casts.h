#pragma once

#include <string>
#include <typeinfo>

#include "base/rtti_util.h"
#include "options/data_convert_model.h"
#include "wizard/ui_package.h"

namespace ferrox {

/// The area a controller was given, as the class it needs; another class raises
/// "Cast Error: TPartUIPackage to " + expected + ", Real type: " + actual.
template <class T>
T& AreaAs(TPartUIPackage* area) {
  auto* typed = dynamic_cast<T*>(area);
  if (!typed) {
    throw Error("Cast Error: TPartUIPackage to " + ClassNameOfType(typeid(T)) +
                ", Real type: " + (area ? area->ClassName() : "nil"));
  }
  return *typed;
}

/// The options a controller was given, as the class it needs; another class raises
/// "Cast Error: TDataConvertModel to " + expected + ", Real type: " + actual.
template <class T>
T& OptionsAs(TDataConvertModel* options) {
  auto* typed = dynamic_cast<T*>(options);
  if (!typed) {
    throw Error("Cast Error: TDataConvertModel to " + ClassNameOfType(typeid(T)) +
                ", Real type: " + (options ? options->ClassName() : "nil"));
  }
  return *typed;
}

}  // namespace ferrox
