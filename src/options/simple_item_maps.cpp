/*
 * Selects each source item in turn and marks it as the shared target's first or last item.
 */
#include "options/simple_item_maps.h"

#include "options/dest_options.h"
#include "options/source_options.h"

namespace ferrox {

void TNTo1ItemMapOptions::PrepareItem(int index) {
  sourceSet_->SelectItem(index);
  TDestOptions* dest = destSet_->DestOptions();
  dest->SeveralItems = true;
  dest->FirstItem = index == 0;
  dest->LastItem = index + 1 == GetItemCount();
}

}  // namespace ferrox
