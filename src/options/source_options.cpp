/*
 * Keeps the source side of one copy item: the selected columns as 0-based position texts, a
 * preview of the first rows, and the reader the copy pulls from. The session file stores positions
 * 1-based in a "|" list, so saving adds one and loading subtracts one. PrepareConvert fixes the
 * order for a copy: refresh the columns, drop a selection that no longer fits, select all when
 * none is left, build the structure from the selected names, then prepare the reader.
 */
#include "options/source_options.h"

#include <algorithm>

#include "app/session_object_factory.h"
#include "db/table_struct.h"
#include "engine/data_reader.h"
#include "engine/filter_data_reader.h"
#include "base/my_ini_file.h"
#include "base/text.h"

namespace ferrox {
namespace {

constexpr int kPreviewRows = 10;

}  // namespace

TSourceOptions::TSourceOptions()
    : columnAdapter_(std::make_unique<TPartColumnDataReaderAdapter>()) {}

TSourceOptions::~TSourceOptions() = default;

void TSourceOptions::Construct() {
  CreateTableStruct();
  CreateDataReader();
}

void TSourceOptions::SaveToFile(const std::string& fileName, const std::string& section) {
  TIniFile ini(fileName);
  std::vector<std::string> oneBased;
  for (const auto& position : SelectedColumns) {
    // E.g. positions "0" and "2" are saved as "1|3".
    oneBased.push_back(std::to_string(StrToInt(position) + 1));
  }
  ini.WriteString(section, "Columns", JoinTexts(oneBased, "|"));
  ini.WriteBool(section, "MapColumns", MapColumns);
}

void TSourceOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
  TMyIniFile ini(ExpandFileName(fileName));
  std::string columns = Trim(ini.ReadString(section, "Columns", ""));
  // An empty or missing key keeps the current selection rather than clearing it.
  if (!columns.empty()) {
    std::vector<std::string> selection;
    try {
      for (const auto& part : SplitText(columns, '|')) {
        // An Error raised while converting a part is rethrown naming the file, section and key;
        // SelectedColumns changes only after every part converts.
        selection.push_back(std::to_string(StrToInt(part) - 1));
      }
    } catch (const Error& error) {
      throw Error("Session file \"" + fileName + "\", section \"" + section +
                  "\", key \"Columns\": " + error.what());
    }
    SelectedColumns = std::move(selection);
  }
  MapColumns = ini.ReadBool(section, "MapColumns", false);
}

bool TSourceOptions::IsSame(const TDataConvertModel& other) const {
  const auto& that = SameClass<TSourceOptions>(other);
  // Selections compare as joined text, so the same columns in another order differ.
  return JoinTexts(SelectedColumns, "\r\n") == JoinTexts(that.SelectedColumns, "\r\n") &&
         MapColumns == that.MapColumns;
}

std::string TSourceOptions::Describe() const {
  return TDataConvertModel::Describe() + "\r\nSource:" + GetSourceDescription();
}

void TSourceOptions::CreateTableStruct() { TableStruct = std::make_unique<TTableStruct>(); }

bool TSourceOptions::AllColumnsSelected() const {
  // True only for the identity selection, e.g. "0","1","2" of three columns; "1","0" or a subset
  // goes through the column adapter.
  if (SelectedColumns.size() != ColumnNames.size()) return false;
  for (std::size_t i = 0; i < SelectedColumns.size(); ++i) {
    if (SelectedColumns[i] != std::to_string(i)) return false;
  }
  return true;
}

TDataReader* TSourceOptions::GetDataReader() {
  if (AllColumnsSelected()) return DataReader.get();
  return columnAdapter_->GetReader(DataReader.get(), SelectedColumns);
}

void TSourceOptions::BuildTableStruct() {
  std::vector<std::string> names;
  for (const auto& position : SelectedColumns) {
    int index = StrToInt(position);
    // Out-of-range positions are skipped, so the structure can hold fewer names than the
    // selection.
    if (index >= 0 && index < static_cast<int>(ColumnNames.size())) {
      names.push_back(ColumnNames[index]);
    }
  }
  TableStruct->SetFieldNames(names);
}

void TSourceOptions::DropInvalidSelection() {
  int columnCount = static_cast<int>(ColumnNames.size());
  bool invalid =
      std::any_of(SelectedColumns.begin(), SelectedColumns.end(), [&](const std::string& position) {
        int index = StrToInt(position);
        return index < 0 || index >= columnCount;
      });
  // One bad position clears the whole selection; PrepareConvert then selects every column.
  if (invalid) SelectedColumns.clear();
}

void TSourceOptions::RefreshPreview() {
  ColumnNames.clear();
  PreviewRows.clear();
  TableStruct->Clear();
  PrepareReaderForPreview();
  DataReader->OpenFirst(kPreviewRows);
  long long rowCount = DataReader->RowCount();
  int columnCount = DataReader->ColumnCount();
  for (int column = 0; column < columnCount; ++column) {
    ColumnNames.push_back(DataReader->ColumnName(column));
  }
  // A negative row count is taken as unknown, so up to 10 rows are tried; a count of 3 reads 3.
  long long rowsToRead = rowCount < 0 ? kPreviewRows : std::min<long long>(rowCount, kPreviewRows);
  for (long long row = 0; row < rowsToRead && DataReader->HasNext(); ++row) {
    std::vector<std::string> values;
    values.reserve(columnCount);
    for (int column = 0; column < columnCount; ++column) {
      values.emplace_back(DataReader->Value(column));
    }
    PreviewRows.push_back(std::move(values));
    // The reader advances only between rows read, so no Next call follows the last preview row.
    if (row + 1 < rowsToRead) DataReader->Next();
  }
  DataReader->Close();
}

void TSourceOptions::PrepareConvert() {
  BeforeRefresh();
  RefreshColumns();
  DropInvalidSelection();
  // Also covers an item with no saved selection, which gets every column in source order.
  if (SelectedColumns.empty()) {
    for (std::size_t i = 0; i < ColumnNames.size(); ++i) {
      SelectedColumns.push_back(std::to_string(i));
    }
  }
  BuildTableStruct();
  PrepareReader();
}

void TSourceOptions::SelectColumns(std::vector<std::string> positions) {
  SelectedColumns = std::move(positions);
  BuildTableStruct();
  PrepareReader();
}

TSourceSetOptions::TSourceSetOptions() = default;
TSourceSetOptions::~TSourceSetOptions() = default;

void TSourceSetOptions::Init(TConvertSessionObjectFactory& factory, const std::string& itemType,
                             const std::string& setTypeWord) {
  itemType_ = itemType;
  // The factory picks the concrete source options for itemType; assigning releases any options
  // held before.
  sourceOptions_ = factory.NewSourceOptions(itemType);
}

}  // namespace ferrox
