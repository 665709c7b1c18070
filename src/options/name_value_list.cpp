/*
 * Keeps an ordered list of name=value pairs that can be looked up, replaced in place or removed by
 * name, and printed as text. Every lookup goes through IndexOf, a linear scan that takes the first
 * matching pair. Whether names match exactly or regardless of case is fixed when the list is made.
 */
#include "options/name_value_list.h"

#include <cctype>

namespace ferrox {

// Unequal lengths fail at once; otherwise bytes are compared one by one after std::tolower. The
// unsigned char cast keeps bytes above 127 from reaching tolower as negative values.
bool SameText(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

int TNameValueList::IndexOf(const std::string& name) const {
  for (std::size_t i = 0; i < items_.size(); ++i) {
    if (exactCase_ ? items_[i].first == name : SameText(items_[i].first, name))
      return static_cast<int>(i);
  }
  return -1;
}

void TNameValueList::Set(const std::string& name, const std::string& value) {
  int index = IndexOf(name);
  if (index >= 0) {
    items_[index].second = value;
  } else {
    // A new name goes to the end, so Text keeps the order in which names were first set.
    items_.emplace_back(name, value);
  }
}

std::string TNameValueList::Get(const std::string& name) const {
  int index = IndexOf(name);
  return index >= 0 ? items_[index].second : std::string();
}

bool TNameValueList::Contains(const std::string& name) const { return IndexOf(name) >= 0; }

void TNameValueList::Remove(const std::string& name) {
  int index = IndexOf(name);
  if (index >= 0) items_.erase(items_.begin() + index);
}

// Each pair, the last one included, ends in CR LF: {a=1, b=2} gives "a=1\r\nb=2\r\n", and an empty
// list gives "".
std::string TNameValueList::Text() const {
  std::string text;
  for (const auto& [name, value] : items_) {
    text += name;
    text += '=';
    text += value;
    text += "\r\n";
  }
  return text;
}

}  // namespace ferrox
