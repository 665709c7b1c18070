/*
 * Runs the create-table command once on one side's database. The command gets the dialog, the
 * side's dictionary, a creator for the side's database type that executes through the side's
 * executor, and a helper without a target table, and its final table name is kept afterwards.
 */
#include "db/new_table_creator.h"

#include "db/create_table_command.h"
#include "db/sql_executor.h"
#include "db/table_create_helper.h"
#include "db/table_creator.h"

namespace ferrox {

TNewTableCreator::TNewTableCreator(const TDBSideParts& side,
                                   std::unique_ptr<TCreateTableDialog> dialog)
    : side_(side), dialog_(std::move(dialog)) {}

TNewTableCreator::~TNewTableCreator() = default;

bool TNewTableCreator::Execute() {
  // dialog_ is empty after this move.
  TCreateTableCommand command(std::move(dialog_));
  TTableCreateHelper helper;
  std::unique_ptr<TTableCreator> creator = NewTableCreator(side_.DBType);
  creator->SetExecutor(side_.Executor);
  command.SetDictionary(side_.Dictionary);
  command.SetTableCreator(creator.get());
  command.SetCreateHelper(&helper);
  helper.TargetTable.clear();
  const bool created = command.ExecuteWithFieldTypes();
  // The name is taken whether or not a table was created.
  tableName_ = command.GetTableName();
  return created;
}

}  // namespace ferrox
