/*
 * Gives the item count of the bound source set, or 0 when none is bound.
 */
#include "options/item_map_options.h"

#include "options/source_options.h"

namespace ferrox {

int TItemMapOptions::GetItemCount() const { return sourceSet_ ? sourceSet_->GetItemCount() : 0; }

}  // namespace ferrox
