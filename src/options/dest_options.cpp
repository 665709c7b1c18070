/*
 * Keeps the target fields of one copy item in order, each with its format, null-if text and flag,
 * and owns the writer that stores the rows. Formats, null-ifs and flags are keyed by field name.
 * Index lookups therefore go through GetFieldName and its bounds check. The set options own one
 * TDestOptions that the session factory creates for the item type.
 */
#include "options/dest_options.h"

#include <algorithm>

#include "app/session_object_factory.h"
#include "engine/data_writer.h"
#include "base/text.h"

namespace ferrox {

TDestOptions::TDestOptions() = default;
TDestOptions::~TDestOptions() = default;

void TDestOptions::FreeWriter() { writer_.reset(); }

void TDestOptions::ClearFields() {
  FieldNames.clear();
  FieldFormats.Clear();
  FieldNullIfs.Clear();
  FlaggedFields.clear();
}

void TDestOptions::AddField(const TDestItemInfo& info, bool keepFormat) {
  FieldNames.push_back(info.Name);
  if (keepFormat) FieldFormats.Set(info.Name, info.DataFormat);
  if (!info.NullIf.empty()) FieldNullIfs.Set(info.Name, info.NullIf);
  if (info.Flag) FlaggedFields.push_back(info.Name);
}

void TDestOptions::AddDetectedField(const TDestItemInfo& info) {
  // The format is kept only for a named field that the target treats as a date column.
  AddField(info, !info.Name.empty() && IsDateField(info.Name));
}

void TDestOptions::AddStoredField(const TDestItemInfo& info) {
  AddField(info, !info.DataFormat.empty());
}

std::string TDestOptions::GetFieldName(int index) const {
  // An out-of-range index raises Error naming the index; the format, null-if and flag getters all
  // inherit this check.
  if (index < 0 || index >= GetFieldCount()) {
    throw Error("List index out of bounds (" + std::to_string(index) + ")");
  }
  return FieldNames[index];
}

std::string TDestOptions::GetFieldFormat(int index) const {
  return FieldFormats.Get(GetFieldName(index));
}

std::string TDestOptions::GetFieldNullIf(int index) const {
  return FieldNullIfs.Get(GetFieldName(index));
}

bool TDestOptions::IsFieldFlagged(int index) const {
  const std::string name = GetFieldName(index);
  // Linear search of the flagged names for the field at index.
  return std::find(FlaggedFields.begin(), FlaggedFields.end(), name) != FlaggedFields.end();
}

void TDestOptions::PrepareConvert() {
  // AfterLoad runs first, so the writer is prepared from the refreshed options.
  AfterLoad();
  PrepareWriter();
}

bool TDestOptions::IsSame(const TDataConvertModel& other) const {
  const auto& that = SameClass<TDestOptions>(other);
  // Joining with CRLF compares the names in order. SeveralItems, the first/last flags and the
  // flagged fields are not compared.
  return JoinTexts(FieldNames, "\r\n") == JoinTexts(that.FieldNames, "\r\n") &&
         FieldFormats.Text() == that.FieldFormats.Text() &&
         FieldNullIfs.Text() == that.FieldNullIfs.Text();
}

TDestSetOptions::TDestSetOptions() = default;
TDestSetOptions::~TDestSetOptions() = default;

void TDestSetOptions::Init(TConvertSessionObjectFactory& factory, const std::string& itemType) {
  itemType_ = itemType;
  // Replaces any options held from an earlier Init; this object now owns the new ones.
  destOptions_ = factory.NewDestOptions(itemType);
}

}  // namespace ferrox
