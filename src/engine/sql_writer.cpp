/*
 * Writes rows as SQL text. BeforeWork opens the file, writes the delete statement in Replace mode,
 * and takes the creator's write statement as a template, split into segments at each column's
 * value text. For each row, BeginRecord clears the set flags, SetValue renders a column's literal,
 * and Write joins the segments with the literals. SetTableStruct must be called before BeforeWork,
 * which throws when no structure is set.
 */
#include "engine/sql_writer.h"

#include <algorithm>
#include <cctype>

#include "db/sql_creator.h"
#include "platform/error.h"

namespace ferrox {
namespace {

bool IsIdentifierChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
}

std::string LowerCase(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

TSqlWriter::TSqlWriter() : creator_(std::make_unique<TSqlCreator>()) {}

TSqlWriter::~TSqlWriter() = default;

void TSqlWriter::SetTableStruct(TTableStruct* tableStruct) {
  creator_->SetTableStruct(tableStruct);
  fieldNames_ = tableStruct ? tableStruct->FieldNames : std::vector<std::string>();
}

void TSqlWriter::InitBySourceTableStruct(TTableStruct& sourceStruct) {
  TFileWriter::InitBySourceTableStruct(sourceStruct);
  creator_->SetNumericFieldsFromTypes(sourceStruct.FieldTypes);
}

void TSqlWriter::ReadSourceSample(const TSampleRowList& sample) {
  creator_->ReadSampleForFile(sample);
}

void TSqlWriter::BeforeWork() {
  if (!creator_->TableStruct()) throw Error("TSqlWriter: no table structure set");
  OpenFile();
  // The write mode is compared in lower case, so "REPLACE" and "Replace" both write the delete
  // statement first.
  if (LowerCase(creator_->TableStruct()->WriteMode) == "replace") {
    WriteText(creator_->GetDeleteSql() + ";\r\n");
  }
  template_ = creator_->GetWriteSql() + ";\r\n";
  CompileTemplate();
}

void TSqlWriter::CompileTemplate() {
  // Every place of a column's value text in the template, in order. Rows are then written by
  // appending the pieces and the values' literals, so a value that happens to hold another
  // column's parameter name is never replaced in turn.
  struct TPlace {
    size_t At, Length;
    int Column;
  };
  std::vector<TPlace> places;
  for (int i = 0; i < creator_->ColumnCount(); ++i) {
    const std::string& valueText = creator_->Column(i).ValueText;
    if (valueText.empty()) continue;
    // Each search starts one character past the previous match, so overlapping occurrences are
    // found as well.
    for (size_t at = template_.find(valueText); at != std::string::npos;
         at = template_.find(valueText, at + 1)) {
      const size_t end = at + valueText.size();
      // A match followed by a letter, digit or underscore is part of a longer name, such as "v1"
      // inside "v10", so it is not a place.
      if (end < template_.size() && IsIdentifierChar(template_[end])) continue;
      places.push_back({at, valueText.size(), i});
    }
  }
  std::sort(places.begin(), places.end(),
            [](const TPlace& a, const TPlace& b) { return a.At < b.At; });
  segments_.clear();
  size_t start = 0;
  for (const TPlace& place : places) {
    // With places sorted by position, a place that starts before the previous one ends overlaps it
    // and is dropped, so each template byte belongs to only one segment.
    if (place.At < start) continue;  // inside a place already taken
    segments_.push_back({template_.substr(start, place.At - start), place.Column});
    start = place.At + place.Length;
  }
  // The last segment holds the text after the final place with column -1, so Write appends it with
  // no value.
  segments_.push_back({template_.substr(start), -1});
  rendered_.assign(static_cast<size_t>(creator_->ColumnCount()), std::string());
  set_.assign(rendered_.size(), false);
}

void TSqlWriter::BeginRecord() { std::fill(set_.begin(), set_.end(), false); }

void TSqlWriter::SetValue(int column, std::string_view text) {
  if (column < 0 || column >= static_cast<int>(rendered_.size())) {
    throw Error("TSqlWriter.SetValue: column " + std::to_string(column) + " out of range");
  }
  std::string& literal = rendered_[static_cast<size_t>(column)];
  literal.clear();
  creator_->AppendRenderedValue(literal, column, text);
  set_[static_cast<size_t>(column)] = true;
}

void TSqlWriter::Write() {
  row_.clear();
  for (const TSegment& segment : segments_) {
    row_ += segment.Text;
    if (segment.Column < 0) continue;
    const size_t i = static_cast<size_t>(segment.Column);
    // A column left unset in this row keeps its value text from the template in the written
    // statement.
    row_ += set_[i] ? rendered_[i] : creator_->Column(segment.Column).ValueText;
  }
  WriteText(row_);
}

void TSqlWriter::SetNullsFromSource(bool exact) { creator_->SetExactNulls(exact); }

void TSqlWriter::SetBinarySourceColumns(const std::vector<bool>& binary) {
  creator_->SetHexInput(binary);
}

}  // namespace ferrox
