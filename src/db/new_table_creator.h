#pragma once

#include <memory>
#include <string>

#include "db/create_table_dialog.h"
#include "db/db_side_parts.h"

namespace ferrox {

/// Designs a new table from nothing in the create-table dialog, on one side's database.
class TNewTableCreator {
 public:
  /// The side is not owned; without a dialog the window's registered dialog is made.
  explicit TNewTableCreator(const TDBSideParts& side,
                            std::unique_ptr<TCreateTableDialog> dialog = nullptr);
  ~TNewTableCreator();

  /// Shows the dialog with no columns; true when a table was created.
  bool Execute();
  /// The name the dialog ended with.
  const std::string& TableName() const { return tableName_; }

 private:
  TDBSideParts side_;
  std::unique_ptr<TCreateTableDialog> dialog_;
  std::string tableName_;
};

}  // namespace ferrox
