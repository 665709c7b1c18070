/*
 * Registers the MySQL logon option class and the MySQL helper class with the class registry.
 */
#include "logon/register_logon_classes.h"

#include "base/rtti_util.h"
#include "db/db_helper.h"
#include "logon/mysql_db_logon_option.h"

namespace ferrox {

void RegisterLogonClasses() {
  TRttiUtil::RegisterClass<TMysqlDBLogonOption>();
  TRttiUtil::RegisterClass<TMysqlDBHelper>();
}

}  // namespace ferrox
