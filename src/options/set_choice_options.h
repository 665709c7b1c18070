#pragma once

#include "options/data_convert_model.h"

namespace ferrox {

/// Base of the options that choose the source items of a set (a schema and its tables).
class TSourceSetChoiceOptions : public TDataConvertModel {};

/// Base of the options that name where the target items of a set go (a schema).
class TDestSetContainOptions : public TDataConvertModel {};

}  // namespace ferrox
