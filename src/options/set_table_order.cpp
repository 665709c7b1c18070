#include "options/set_table_order.h"

#include <algorithm>

#include "base/text.h"

namespace ferrox {
namespace {

/// The positions of tables named name: the exact ones, else those equal but for letter case.
std::vector<int> PositionsOf(const std::vector<std::string>& tables, const std::string& name) {
  std::vector<int> found;
  for (std::size_t i = 0; i < tables.size(); ++i) {
    if (tables[i] == name) found.push_back(static_cast<int>(i));
  }
  if (!found.empty()) return found;
  for (std::size_t i = 0; i < tables.size(); ++i) {
    if (SameText(tables[i], name)) found.push_back(static_cast<int>(i));
  }
  return found;
}

/// reach[a][b]: b can be reached from a along child -> parent links.
std::vector<std::vector<bool>> Reachability(const std::vector<std::vector<int>>& parents) {
  const std::size_t count = parents.size();
  std::vector<std::vector<bool>> reach(count, std::vector<bool>(count, false));
  for (std::size_t start = 0; start < count; ++start) {
    std::vector<int> stack(parents[start].begin(), parents[start].end());
    while (!stack.empty()) {
      const int next = stack.back();
      stack.pop_back();
      if (reach[start][static_cast<std::size_t>(next)]) continue;
      reach[start][static_cast<std::size_t>(next)] = true;
      for (int parent : parents[static_cast<std::size_t>(next)]) stack.push_back(parent);
    }
  }
  return reach;
}

}  // namespace

TSetTableOrder OrderByForeignKeys(const std::vector<std::string>& tables,
                                  const std::vector<std::pair<std::string, std::string>>& links) {
  const std::size_t count = tables.size();
  TSetTableOrder order;
  order.Linked.assign(count, false);
  std::vector<std::vector<int>> parents(count);
  for (const auto& [child, parent] : links) {
    for (int c : PositionsOf(tables, child)) {
      for (int p : PositionsOf(tables, parent)) {
        // Two items into one table, or a table referencing itself, order nothing.
        if (tables[static_cast<std::size_t>(c)] == tables[static_cast<std::size_t>(p)]) continue;
        parents[static_cast<std::size_t>(c)].push_back(p);
        order.Linked[static_cast<std::size_t>(c)] = true;
        order.Linked[static_cast<std::size_t>(p)] = true;
      }
    }
  }
  const auto reach = Reachability(parents);
  const auto sameCycle = [&reach](int a, int b) {
    return a == b || (reach[static_cast<std::size_t>(a)][static_cast<std::size_t>(b)] &&
                      reach[static_cast<std::size_t>(b)][static_cast<std::size_t>(a)]);
  };
  std::vector<bool> inCycle(count, false);
  for (std::size_t i = 0; i < count; ++i) {
    if (inCycle[i]) continue;
    std::vector<int> cycle;
    for (std::size_t j = i; j < count; ++j) {
      if (sameCycle(static_cast<int>(i), static_cast<int>(j))) cycle.push_back(static_cast<int>(j));
    }
    if (cycle.size() < 2) continue;
    for (int member : cycle) inCycle[static_cast<std::size_t>(member)] = true;
    order.Cycles.push_back(std::move(cycle));
  }
  // A table is ready once every parent outside its own cycle is placed; the cycles' groups of
  // tables form no cycle among themselves, so some table is always ready.
  std::vector<bool> placed(count, false);
  while (order.FillOrder.size() < count) {
    for (std::size_t i = 0; i < count; ++i) {
      if (placed[i]) continue;
      const bool ready = std::all_of(parents[i].begin(), parents[i].end(), [&](int parent) {
        return placed[static_cast<std::size_t>(parent)] || sameCycle(static_cast<int>(i), parent);
      });
      if (!ready) continue;
      placed[i] = true;
      order.FillOrder.push_back(static_cast<int>(i));
      break;
    }
  }
  return order;
}

}  // namespace ferrox
