/*
 * Calls TRttiUtil::RegisterClass once for each of 19 wizard classes: pages, UI packages and
 * controllers. It takes no arguments and keeps no state of its own. A new page, area or controller
 * needs its own line here to be registered.
 */
#include "wizard/register_wizard_classes.h"

#include "base/rtti_util.h"
#include "wizard/convert_ui_package.h"
#include "wizard/dest_controllers.h"
#include "wizard/open_query_dlg.h"
#include "wizard/open_table_dlg.h"
#include "wizard/output_all_dlg.h"
#include "wizard/output_dlg.h"
#include "wizard/preview_summary_dlg.h"
#include "wizard/select_dest_db_schema_dlg.h"
#include "wizard/select_source_db_schema_dlg.h"
#include "wizard/set_table_dlg.h"
#include "wizard/source_controllers.h"
#include "wizard/source_set_controllers.h"

namespace ferrox {

void RegisterWizardClasses() {
  TRttiUtil::RegisterClass<TOpenTableDlg>();
  TRttiUtil::RegisterClass<TOpenQueryDlg>();
  TRttiUtil::RegisterClass<TSetTableDlg>();
  TRttiUtil::RegisterClass<TPreviewSummaryDlg>();
  TRttiUtil::RegisterClass<TOutputDlg>();
  TRttiUtil::RegisterClass<TSelectSourceDBSchemaDlg>();
  TRttiUtil::RegisterClass<TOutputAllDlg>();
  // Each source, dest and schema UI package is registered next to the controller of the same kind.
  TRttiUtil::RegisterClass<TTableSourceUIPackage>();
  TRttiUtil::RegisterClass<TTableSourceController>();
  TRttiUtil::RegisterClass<TQuerySourceUIPackage>();
  TRttiUtil::RegisterClass<TQuerySourceController>();
  TRttiUtil::RegisterClass<TTableDestUIPackage>();
  TRttiUtil::RegisterClass<TTableDestController>();
  TRttiUtil::RegisterClass<TSchemaChoiceUIPackage>();
  TRttiUtil::RegisterClass<TSchemaChoiceController>();
  TRttiUtil::RegisterClass<TSelectDestDBSchemaDlg>();
  TRttiUtil::RegisterClass<TSimpleSummaryDlg>();
  TRttiUtil::RegisterClass<TSchemaContainUIPackage>();
  TRttiUtil::RegisterClass<TSchemaContainController>();
}

}  // namespace ferrox
