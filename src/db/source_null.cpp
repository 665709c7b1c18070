/*
 * Hands out one fixed buffer holding "null" and recognises a NULL by the view's address and
 * length, never its text.
 */
#include "db/source_null.h"

namespace ferrox {
namespace {

const char kSourceNullText[] = "null";

}  // namespace

std::string_view SourceNullValue() { return {kSourceNullText, sizeof kSourceNullText - 1}; }

bool IsSourceNull(std::string_view value) {
  return value.data() == kSourceNullText && value.size() == sizeof kSourceNullText - 1;
}

}  // namespace ferrox
