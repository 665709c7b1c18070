#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace ferrox {

class TSettingsStore;

/// A most-recently-used list of file names kept in a key of the settings store as the string
/// values "Item0" (newest) to "Item<n-1>". Nothing is cached: every call reads the store, and
/// every change rewrites the key in one write, so two windows sharing a list see each other's
/// entries. Names are compared exactly (Linux file names are case-sensitive).
class TMruList {
 public:
  /// The store is referenced, not owned, and must outlive the list.
  TMruList(TSettingsStore& store, std::string keyPath, std::size_t maxItems = 10);

  const std::string& KeyPath() const { return keyPath_; }
  std::size_t MaxItems() const { return maxItems_; }

  /// Puts the item first; an equal entry further down is moved rather than repeated, and the
  /// oldest entries beyond MaxItems() fall off. An empty item is ignored.
  void Add(const std::string& item);
  /// The entries, newest first.
  std::vector<std::string> Items() const;
  void Remove(const std::string& item);
  void Clear();

 private:
  void Store(const std::vector<std::string>& items);

  TSettingsStore& store_;
  std::string keyPath_;
  std::size_t maxItems_;
};

}  // namespace ferrox
