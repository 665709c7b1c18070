#pragma once

#include <string>

#include "base/rtti_util.h"

namespace ferrox {

class TIniFile;

/// Base of every option object of a session: writes its keys into one section of a session
/// file, reads them back, compares itself with another object of its class (to detect unsaved
/// changes), refreshes itself after a load and describes itself for the log.
class TDataConvertModel : public TObject {
 public:
  /// Writes each key at once through a plain INI writer on fileName.
  virtual void SaveToFile(const std::string& fileName, const std::string& section) = 0;
  /// Reads through the session file reader (values up to 614401 characters) unless a class
  /// says otherwise; missing keys give the class's defaults.
  virtual void LoadFromFile(const std::string& fileName, const std::string& section) = 0;
  /// Compares with another object of the same class; a different class raises Error.
  virtual bool IsSame(const TDataConvertModel& other) const = 0;
  virtual void AfterLoad() {}
  virtual std::string Describe() const;

 protected:
  /// Casts other to the caller's class, raising the invalid-cast error for a different class.
  template <class T>
  static const T& SameClass(const TDataConvertModel& other) {
    if (auto* typed = dynamic_cast<const T*>(&other)) return *typed;
    throw Error("Invalid class typecast: " + other.ClassName() + " is not " +
                ClassNameOfType(typeid(T)));
  }
};

/// Absolute form of a session file name, as the session file reader opens it.
std::string ExpandFileName(const std::string& fileName);

}  // namespace ferrox
