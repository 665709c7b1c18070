/*
 * Registers the MySQL helper, dictionary and table creator with the RTTI utility so each can be
 * made by name.
 */
#include "db/register_db_classes.h"

#include "base/rtti_util.h"
#include "db/db_helper.h"
#include "db/mysql_db_dictionary.h"
#include "db/table_creator.h"

namespace ferrox {

void RegisterDBClasses() {
  TRttiUtil::RegisterClass<TMysqlDBHelper>();
  TRttiUtil::RegisterClass<TMysqlDBDictionary>();
  TRttiUtil::RegisterClass<TMysqlTableCreator>();
}

}  // namespace ferrox
