#pragma once

#include "app/rtti_util.h"

namespace ferrox {

/// Stores rows into a target; every value arrives as text.
class TDataWriter : public TObject {
 public:
};

}  // namespace ferrox
