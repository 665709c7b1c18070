/*
 * Registers TMysqlWriter with TRttiUtil so it can be created by name.
 */
#include "engine/register_engine_classes.h"

#include "base/rtti_util.h"
#include "engine/db_writer.h"

namespace ferrox {

void RegisterEngineClasses() { TRttiUtil::RegisterClass<TMysqlWriter>(); }

}  // namespace ferrox
