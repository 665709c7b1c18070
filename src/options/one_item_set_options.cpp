/*
 * Wraps a single source or target options object as a set of one item. Saving, loading and
 * comparing go straight to the wrapped object, and loading is always followed by its AfterLoad.
 * Item descriptions ignore the index, because the set has only the one item.
 */
#include "options/one_item_set_options.h"

namespace ferrox {

void T1ItemSourceSetOptions::SaveToFile(const std::string& fileName, const std::string& section) {
  sourceOptions_->SaveToFile(fileName, section);
}

void T1ItemSourceSetOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
  sourceOptions_->LoadFromFile(fileName, section);
  sourceOptions_->AfterLoad();
}

bool T1ItemSourceSetOptions::IsSame(const TDataConvertModel& other) const {
  // SameClass gives the other object as this class, so the two wrapped objects are compared
  // directly.
  return sourceOptions_->IsSame(*SameClass<T1ItemSourceSetOptions>(other).sourceOptions_);
}

std::string T1ItemSourceSetOptions::GetItemDescription(int index) const {
  // The index is not used: every index describes the single source.
  return sourceOptions_->GetSourceDescription();
}

void T1ItemDestSetOptions::SaveToFile(const std::string& fileName, const std::string& section) {
  destOptions_->SaveToFile(fileName, section);
}

void T1ItemDestSetOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
  destOptions_->LoadFromFile(fileName, section);
  // AfterLoad runs after the values are read, as on the source side.
  destOptions_->AfterLoad();
}

bool T1ItemDestSetOptions::IsSame(const TDataConvertModel& other) const {
  return destOptions_->IsSame(*SameClass<T1ItemDestSetOptions>(other).destOptions_);
}

std::string T1ItemDestSetOptions::GetItemDescription(int index) const {
  return destOptions_->GetDestDescription();
}

}  // namespace ferrox
