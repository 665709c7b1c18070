#pragma once

#include <string_view>

namespace ferrox {

/// The text a database reader hands for a NULL: "null", but always this one buffer, so a writer
/// can tell the source's NULL apart from a real text "null" by the view's address.
std::string_view SourceNullValue();

/// True only for the view SourceNullValue gives (a copy of its text is not a NULL).
bool IsSourceNull(std::string_view value);

}  // namespace ferrox
