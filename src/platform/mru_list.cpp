/*
 * Keeps a most-recently-used list in one settings key. Items reads it, and Store writes a whole
 * new list through ReplaceStringValues. Add and Remove read the list, edit it in memory and store
 * it back, so the entries are renumbered from Item0 on each change.
 */
#include "platform/mru_list.h"

#include <algorithm>
#include <utility>

#include "platform/settings_store.h"

namespace ferrox {
namespace {

std::string ItemName(std::size_t index) { return "Item" + std::to_string(index); }

}  // namespace

TMruList::TMruList(TSettingsStore& store, std::string keyPath, std::size_t maxItems)
    : store_(store), keyPath_(std::move(keyPath)), maxItems_(maxItems) {}

std::vector<std::string> TMruList::Items() const {
  std::vector<std::string> items;
  // Gaps and repeats may come from a hand-edited or damaged store; they are skipped.
  for (std::size_t index = 0; index < maxItems_; ++index) {
    std::optional<std::string> item = store_.ReadString(keyPath_, ItemName(index));
    if (!item || item->empty()) continue;
    if (std::find(items.begin(), items.end(), *item) == items.end()) items.push_back(*item);
  }
  return items;
}

void TMruList::Add(const std::string& item) {
  if (item.empty() || maxItems_ == 0) return;
  std::vector<std::string> items = Items();
  // Adding b to [a, b, c] gives [b, a, c]: the equal entry goes before the item is put first.
  items.erase(std::remove(items.begin(), items.end(), item), items.end());
  items.insert(items.begin(), item);
  if (items.size() > maxItems_) items.resize(maxItems_);
  Store(items);
}

void TMruList::Remove(const std::string& item) {
  std::vector<std::string> items = Items();
  auto end = std::remove(items.begin(), items.end(), item);
  // Nothing matched, so the store is not rewritten.
  if (end == items.end()) return;
  items.erase(end, items.end());
  Store(items);
}

void TMruList::Clear() { Store({}); }

void TMruList::Store(const std::vector<std::string>& items) {
  std::vector<std::pair<std::string, std::string>> values;
  for (std::size_t index = 0; index < items.size(); ++index) {
    values.emplace_back(ItemName(index), items[index]);
  }
  store_.ReplaceStringValues(keyPath_, values);
}

}  // namespace ferrox
