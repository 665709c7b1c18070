#include "ui/register_gui_classes.h"

#include <memory>

#include "base/rtti_util.h"
#include "ui/mysql_logon_form.h"

namespace ferrox {

void RegisterGuiClasses() {
  TRttiUtil::RegisterComponentCreator(
      "UMysqlLogonForm.TMysqlLogonForm",
      [](TObject*) -> std::unique_ptr<TObject> { return std::make_unique<TMysqlLogonForm>(); });
}

}  // namespace ferrox
