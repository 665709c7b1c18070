/*
 * Fills TRttiUtil's registry of factories with the GUI classes the core creates by name, then runs
 * the wizard's own registration.
 */
#include "ui/register_gui_classes.h"

#include <memory>

#include "base/rtti_util.h"
#include "db/create_table_dialog.h"
#include "ui/batch_file_create_dlg.h"
#include "ui/create_table_dlg.h"
#include "ui/mysql_logon_form.h"
#include "wizard/register_wizard_classes.h"

namespace ferrox {

void RegisterGuiClasses() {
  // Registered as a component creator: the factory receives an owner object and ignores it. The
  // other two classes use parameterless creators.
  TRttiUtil::RegisterComponentCreator(
      "UMysqlLogonForm.TMysqlLogonForm",
      [](TObject*) -> std::unique_ptr<TObject> { return std::make_unique<TMysqlLogonForm>(); });
  TRttiUtil::RegisterCreator(kCreateTableDialogClass, []() -> std::unique_ptr<TObject> {
    return std::make_unique<TCreateTableDlg>();
  });
  // The key is the name as qualified by TRttiUtil, not the bare class name.
  TRttiUtil::RegisterCreator(
      TRttiUtil::QualifiedNameOf("TLogonBatchFileCreateDlg"),
      []() -> std::unique_ptr<TObject> { return std::make_unique<TLogonBatchFileCreateDlg>(); });
  RegisterWizardClasses();
}

}  // namespace ferrox
