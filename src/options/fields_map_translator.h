#pragma once

#include <string>

namespace ferrox {

class TSourceOptions;
class TDestOptions;

/// Turns one item's field map into its field-map string and back: one entry per source column,
/// in the source's column order, joined by "|"; each entry is include flag, source column,
/// target field, data format and field flag joined by ";" (flags "-1"/"0").
class TFieldsMapStringTranslator {
 public:
  TFieldsMapStringTranslator(TSourceOptions& source, TDestOptions& dest)
      : source_(source), dest_(dest) {}

  /// The map of the current selection: a selected column carries the target field it feeds
  /// (the field at the column's place in the selection).
  std::string FieldMapToString() const;
  /// Replaces the source selection and the target fields by the map in text. An entry of fewer
  /// than three fields or a flag that is no boolean text raises the platform's error.
  void FieldMapFromString(const std::string& text);

 private:
  TSourceOptions& source_;
  TDestOptions& dest_;
};

}  // namespace ferrox
