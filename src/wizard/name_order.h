#pragma once

#include <string>
#include <vector>

#include <QString>
#include <QStringList>

namespace ferrox {

/// Schema and table names in the order a reader looks for them: alphabetical, letter case
/// aside (as the main window's tree lists them).
inline QStringList SortedNames(const std::vector<std::string>& names) {
  QStringList list;
  list.reserve(static_cast<qsizetype>(names.size()));
  for (const auto& name : names) list << QString::fromStdString(name);
  list.sort(Qt::CaseInsensitive);
  return list;
}

}  // namespace ferrox
