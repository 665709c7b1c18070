#pragma once

#include <string>
#include <utility>
#include <vector>

namespace ferrox {

/// An ordered list of name=value pairs with names compared without regard to case (or, made
/// with exactCase, with it: keys that are table names on a server that tells "Users" from
/// "users"); setting an existing name replaces its value where it stands.
class TNameValueList {
 public:
  TNameValueList() = default;
  explicit TNameValueList(bool exactCase) : exactCase_(exactCase) {}

  void Set(const std::string& name, const std::string& value);
  /// The value stored for name; empty when none.
  std::string Get(const std::string& name) const;
  bool Contains(const std::string& name) const;
  void Remove(const std::string& name);
  void Clear() { items_.clear(); }
  std::size_t Count() const { return items_.size(); }
  bool Empty() const { return items_.empty(); }
  const std::vector<std::pair<std::string, std::string>>& Items() const { return items_; }
  /// Every pair as "name=value", joined by CR LF (the form lists are compared in).
  std::string Text() const;

 private:
  int IndexOf(const std::string& name) const;
  std::vector<std::pair<std::string, std::string>> items_;
  bool exactCase_ = false;
};

/// Compares two texts without regard to ASCII case.
bool SameText(const std::string& a, const std::string& b);

}  // namespace ferrox
