/*
 * Drives the create-table dialog. The caller sets a creator, which is required, and optionally a
 * dictionary and a helper. Then one of the Execute methods loads either a description or a column
 * list into the dialog and shows it modally. PrepareDialog runs before anything is loaded, so the
 * dialog already knows its creator and dictionary when it is filled.
 */
#include "db/create_table_command.h"

#include "db/db_dictionary.h"
#include "db/table_create_helper.h"
#include "db/table_creator.h"

namespace ferrox {

// A null dialog is replaced by the one registered under kCreateTableDialogClass.
TCreateTableCommand::TCreateTableCommand(std::unique_ptr<TCreateTableDialog> dialog)
    : dialog_(dialog ? std::move(dialog)
                     : TRttiUtil::CreateObjectAs<TCreateTableDialog>(kCreateTableDialogClass)) {}

TCreateTableCommand::~TCreateTableCommand() = default;

void TCreateTableCommand::PrepareDialog() {
  if (!creator_) throw Error("TCreateTableCommand: no table creator");
  dialog_->SetTableCreator(creator_);
  if (dictionary_) dialog_->SetDictionary(dictionary_);
}

bool TCreateTableCommand::ExecuteWithTableInfo(const TTableInfo& info) {
  PrepareDialog();
  dialog_->LoadTableInfo(info);
  return dialog_->ShowModalDialog();
}

bool TCreateTableCommand::ExecuteWithFieldTypes() {
  if (!helper_) throw Error("TCreateTableCommand: no create helper");
  PrepareDialog();
  if (!helper_->TargetSchema.empty()) dialog_->SetSchema(helper_->TargetSchema);
  dialog_->SetTableName(helper_->TargetTable);
  // The helper's mapped types win. Only when it has none are its bare names given the creator's
  // default type. The list is held in fieldTypes_ for as long as the command lives.
  fieldTypes_ = helper_->FieldTypes.Empty()
                    ? FieldTypesFromNames(helper_->FieldNames, creator_->DefaultColumnType())
                    : helper_->FieldTypes;
  dialog_->LoadFieldTypes(fieldTypes_);
  return dialog_->ShowModalDialog();
}

TNameValueList TCreateTableCommand::FieldTypesFromNames(const std::vector<std::string>& names,
                                                        const std::string& defaultType) {
  TNameValueList list;
  for (size_t position = 0; position < names.size(); ++position) {
    std::string name =
        names[position].empty() ? "Field_" + std::to_string(position) : names[position];
    // Names {"a", "a", "a_2"} give "a", "a_2" and then "a_2_2", because the generated "a_2"
    // already holds the third name. An empty name at position 1 becomes "Field_1".
    if (list.Contains(name)) {
      int suffix = 2;
      while (list.Contains(name + "_" + std::to_string(suffix))) ++suffix;
      name += "_" + std::to_string(suffix);
    }
    list.Set(name, defaultType);
  }
  return list;
}

}  // namespace ferrox
