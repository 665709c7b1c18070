#pragma once

#include <string>
#include <utility>
#include <vector>

namespace ferrox {

/// The order a set's tables are filled in when foreign keys link them: every table after the
/// tables it references (parents first), and the groups of tables whose keys form a cycle,
/// for which no such order exists.
struct TSetTableOrder {
  /// Positions into the given tables, parents before their children; tables that no key
  /// orders keep their given order.
  std::vector<int> FillOrder;
  /// Each cycle's positions, in given order; a table referencing only itself is no cycle.
  std::vector<std::vector<int>> Cycles;
  /// Whether the table at a position references, or is referenced by, another given table.
  std::vector<bool> Linked;
};

/// Orders tables by the foreign keys between them. links holds (referencing table, referenced
/// table) pairs; names match exactly, or without regard to letter case when none of the
/// tables has the exact name. Links to tables not given are ignored.
TSetTableOrder OrderByForeignKeys(const std::vector<std::string>& tables,
                                  const std::vector<std::pair<std::string, std::string>>& links);

}  // namespace ferrox
