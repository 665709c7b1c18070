#include "db/register_db_classes.h"

#include "app/rtti_util.h"
#include "db/db_helper.h"
#include "db/mysql_db_dictionary.h"

namespace ferrox {

void RegisterDBClasses() {
  TRttiUtil::RegisterClass<TMysqlDBHelper>();
  TRttiUtil::RegisterClass<TMysqlDBDictionary>();
}

}  // namespace ferrox
