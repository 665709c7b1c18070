/*
 * Registers the option classes with the RTTI utility, so they can be made from their class names.
 * The list takes in sources, targets, sets of one or many items, schema choice and containment,
 * the item maps and the two table item map columns.
 */
#include "options/register_option_classes.h"

#include "base/rtti_util.h"
#include "options/item_map_columns.h"
#include "options/n_item_set_options.h"
#include "options/nton_item_map_options.h"
#include "options/one_item_set_options.h"
#include "options/schema_choice_options.h"
#include "options/schema_contain_options.h"
#include "options/simple_item_maps.h"
#include "options/table_dest_options.h"
#include "options/table_source_options.h"

namespace ferrox {

// Each call registers one class, fourteen in all. A class left out here cannot be made by name.
void RegisterOptionClasses() {
  TRttiUtil::RegisterClass<TTableSourceOptions>();
  TRttiUtil::RegisterClass<TQuerySourceOptions>();
  TRttiUtil::RegisterClass<TTableDestOptions>();
  TRttiUtil::RegisterClass<T1ItemSourceSetOptions>();
  TRttiUtil::RegisterClass<T1ItemDestSetOptions>();
  TRttiUtil::RegisterClass<T1To1ItemMapOptions>();
  TRttiUtil::RegisterClass<TNTo1ItemMapOptions>();
  TRttiUtil::RegisterClass<TNItemSourceSetOptions>();
  TRttiUtil::RegisterClass<TNItemDestSetOptions>();
  TRttiUtil::RegisterClass<TSchemaChoiceOptions>();
  TRttiUtil::RegisterClass<TSchemaContainOptions>();
  TRttiUtil::RegisterClass<TNToNItemMapOptions>();
  TRttiUtil::RegisterClass<TTableItemMapSourceColumnOptions>();
  TRttiUtil::RegisterClass<TTableItemMapDestColumnOptions>();
}

}  // namespace ferrox
