/*
 * Implements the fake option classes declared in the header, together with the in-memory table
 * catalog that the fake sources read from. RegisterFakeSessionClasses maps each qualified name the
 * session factory asks for onto a creator for one fake class. Fake sources, targets and maps save
 * and load their few keys through TIniFile and TMyIniFile. Fake sources call the base class first
 * so the base keys come first. Readers get their rows when PrepareReader looks up ItemName in the
 * catalog, and a name that is not found gives an empty table.
 */
#include "options/fake_session_classes.h"

#include <map>

#include "base/rtti_util.h"
#include "base/my_ini_file.h"
#include "base/text.h"
#include "platform/error.h"
#include "platform/ini_file.h"

namespace ferrox::testing {
namespace {

// A function-local static, so the catalog is built on first use and shared by every test in the
// process; entries stay until they are replaced or cleared.
std::map<std::string, TFakeTable>& Catalog() {
  static std::map<std::string, TFakeTable> catalog;
  return catalog;
}

template <class T>
void RegisterAs(const std::string& qualifiedName) {
  // Each creator makes a new T and hands it back as a TObject.
  TRttiUtil::RegisterCreator(qualifiedName, [] { return std::unique_ptr<TObject>(new T()); });
}

}  // namespace

// operator[] inserts or overwrites, so a second table under the same name replaces the first.
void SetFakeTable(const std::string& name, TFakeTable table) { Catalog()[name] = std::move(table); }

void ClearFakeTables() { Catalog().clear(); }

// Example: MakeFakeTable(2, 3) gives columns col0 and col1, and rows running from r0c0, r0c1 to
// r2c0, r2c1.
TFakeTable MakeFakeTable(int columns, int rows) {
  TFakeTable table;
  for (int c = 0; c < columns; ++c) table.Columns.push_back("col" + std::to_string(c));
  for (int r = 0; r < rows; ++r) {
    std::vector<std::string> row;
    for (int c = 0; c < columns; ++c) {
      row.push_back("r" + std::to_string(r) + "c" + std::to_string(c));
    }
    table.Rows.push_back(std::move(row));
  }
  return table;
}

// Each fake is registered under the qualified name the factory uses for the real class; the three
// map names share the behaviour of TFakeItemMapOptions.
void RegisterFakeSessionClasses() {
  RegisterAs<TFakeTableSourceOptions>("UTableSourceOptions.TTableSourceOptions");
  RegisterAs<TFakeQuerySourceOptions>("UQuerySourceOptions.TQuerySourceOptions");
  RegisterAs<TFake1ItemSourceSetOptions>("U1ItemSourceSetOptions.T1ItemSourceSetOptions");
  RegisterAs<TFakeNItemSourceSetOptions>("UNItemSourceSetOptions.TNItemSourceSetOptions");
  RegisterAs<TFakeDestOptions>("UTableDestOptions.TTableDestOptions");
  RegisterAs<TFake1ItemDestSetOptions>("U1ItemDestSetOptions.T1ItemDestSetOptions");
  RegisterAs<TFakeNItemDestSetOptions>("UNItemDestSetOptions.TNItemDestSetOptions");
  RegisterAs<TFake1To1ItemMapOptions>("U1To1ItemMapOptions.T1To1ItemMapOptions");
  RegisterAs<TFakeNTo1ItemMapOptions>("UNTo1ItemMapOptions.TNTo1ItemMapOptions");
  RegisterAs<TFakeNToNItemMapOptions>("UNToNItemMapOptions.TNToNItemMapOptions");
}

// --- TFakeDataReader ---

void TFakeDataReader::Open() {
  open_ = true;
  ++openCount_;
  // Rows are 1-based, so opening places the reader on the first row, which exists only if the
  // table has rows.
  currentIndex_ = 1;
}

void TFakeDataReader::OpenFirst(int rows) {
  Open();
  // Open resets the reader first; the requested count is only recorded, and HasNext does not use
  // it.
  lastOpenFirst_ = rows;
}

bool TFakeDataReader::HasNext() const {
  // False before Open, after Close, once Next has passed the last row, after GotoIndex(0), and
  // right after Open on an empty table.
  return open_ && currentIndex_ >= 1 && currentIndex_ <= static_cast<int>(table_.Rows.size());
}

std::string TFakeDataReader::ColumnName(int column) const { return table_.Columns.at(column); }

std::string_view TFakeDataReader::Value(int column) const {
  if (!HasNext()) throw Error("No current row");
  // currentIndex_ is 1-based, hence the -1; at() throws for a column out of range.
  return table_.Rows.at(currentIndex_ - 1).at(column);
}

long long TFakeDataReader::RowCount() const {
  // -2 means no count was set, so the real number of rows is reported; any other value, -1
  // included, is returned as set.
  return reportedRowCount_ == -2 ? static_cast<long long>(table_.Rows.size()) : reportedRowCount_;
}

// --- TFakeSourceOptions ---

void TFakeSourceOptions::SaveToFile(const std::string& fileName, const std::string& section) {
  // The base keys are written first, then the item name under the subclass's key ("SourceTable" or
  // "Sql").
  TSourceOptions::SaveToFile(fileName, section);
  TIniFile(fileName).WriteString(section, ItemKey(), ItemName);
}

void TFakeSourceOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
  TSourceOptions::LoadFromFile(fileName, section);
  // A missing key reads as empty, so every load replaces ItemName.
  ItemName = TMyIniFile(ExpandFileName(fileName)).ReadString(section, ItemKey(), "");
}

bool TFakeSourceOptions::IsSame(const TDataConvertModel& other) const {
  return TSourceOptions::IsSame(other) && ItemName == SameClass<TFakeSourceOptions>(other).ItemName;
}

void TFakeSourceOptions::CreateDataReader() { DataReader = std::make_unique<TFakeDataReader>(); }

// Each call copies the catalog table into the reader again, so a test can change the catalog
// between calls. FakeReader expects DataReader to have been made by CreateDataReader.
void TFakeSourceOptions::PrepareReader() {
  ++PrepareReaderCount;
  auto found = Catalog().find(ItemName);
  FakeReader().SetTable(found == Catalog().end() ? TFakeTable{} : found->second);
}

// --- source sets ---

void TFake1ItemSourceSetOptions::SaveToFile(const std::string& fileName,
                                            const std::string& section) {
  // A one-item set has no keys of its own; everything belongs to the wrapped source.
  sourceOptions_->SaveToFile(fileName, section);
}

void TFake1ItemSourceSetOptions::LoadFromFile(const std::string& fileName,
                                              const std::string& section) {
  sourceOptions_->LoadFromFile(fileName, section);
}

bool TFake1ItemSourceSetOptions::IsSame(const TDataConvertModel& other) const {
  return sourceOptions_->IsSame(*SameClass<TFake1ItemSourceSetOptions>(other).SourceOptions());
}

int TFake1ItemSourceSetOptions::GetItemCount() const {
  // One item once the source has a name, none while the name is empty.
  return sourceOptions_->GetItemName().empty() ? 0 : 1;
}

std::string TFake1ItemSourceSetOptions::GetItemDescription(int index) const {
  // There is only one item, so the index is not used.
  return sourceOptions_->GetSourceDescription();
}

void TFakeNItemSourceSetOptions::Init(TConvertSessionObjectFactory& factory,
                                      const std::string& itemType, const std::string& setTypeWord) {
  TSourceSetOptions::Init(factory, itemType, setTypeWord);
  SetTypeWord = setTypeWord;
  // The base Init runs first; the set word is then kept here and passed on to the wrapped source.
  sourceOptions_->SetType = setTypeWord;
}

void TFakeNItemSourceSetOptions::SaveToFile(const std::string& fileName,
                                            const std::string& section) {
  // The set's own key is written before the wrapped source's keys, in the same section, and the
  // load below reads them in the same order.
  TIniFile(fileName).WriteString(section, "SelectedItems", JoinTexts(SelectedItems, "|"));
  sourceOptions_->SaveToFile(fileName, section);
}

void TFakeNItemSourceSetOptions::LoadFromFile(const std::string& fileName,
                                              const std::string& section) {
  SelectedItems =
      SplitText(TMyIniFile(ExpandFileName(fileName)).ReadString(section, "SelectedItems", ""), '|');
  sourceOptions_->LoadFromFile(fileName, section);
}

bool TFakeNItemSourceSetOptions::IsSame(const TDataConvertModel& other) const {
  const auto& that = SameClass<TFakeNItemSourceSetOptions>(other);
  // The lists must match in order as well as content, and then the wrapped sources must match too.
  return SelectedItems == that.SelectedItems && sourceOptions_->IsSame(*that.SourceOptions());
}

void TFakeNItemSourceSetOptions::AfterLoad() { sourceOptions_->AfterLoad(); }

void TFakeNItemSourceSetOptions::SelectItem(int index) {
  // Points the wrapped source at the chosen table; at() throws for an index outside the list.
  sourceOptions_->SetItemName(SelectedItems.at(index));
}

std::string TFakeNItemSourceSetOptions::GetItemDescription(int index) const {
  // An index out of range gives an empty text instead of throwing, unlike SelectItem.
  return index >= 0 && index < GetItemCount() ? SelectedItems[index] : "";
}

std::string TFakeNItemSourceSetOptions::GetSetDescription() const {
  return JoinTexts(SelectedItems, ",");
}

// --- target side ---

void TFakeDestOptions::SaveToFile(const std::string& fileName, const std::string& section) {
  TIniFile ini(fileName);
  ini.WriteString(section, "DestTable", DestTable);
  // Only the table name and the field names are written; formats, null-if texts and flags are not
  // saved.
  ini.WriteString(section, "DestFields", JoinTexts(FieldNames, "|"));
}

void TFakeDestOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
  TMyIniFile ini(ExpandFileName(fileName));
  DestTable = ini.ReadString(section, "DestTable", "");
  // Clearing first makes a load replace the old field list instead of appending to it; each name
  // comes back with no format, null-if text or flag.
  ClearFields();
  for (const auto& name : SplitText(ini.ReadString(section, "DestFields", ""), '|')) {
    AddStoredField({name, "", "", false});
  }
}

bool TFakeDestOptions::IsSame(const TDataConvertModel& other) const {
  return TDestOptions::IsSame(other) && DestTable == SameClass<TFakeDestOptions>(other).DestTable;
}

bool TFakeDestOptions::IsDateField(const std::string& fieldName) const {
  // rfind from position 0 matches only a prefix: "d_created" is a date field, while "amount" and
  // "" are not.
  return fieldName.rfind("d_", 0) == 0;
}

void TFake1ItemDestSetOptions::SaveToFile(const std::string& fileName, const std::string& section) {
  // As with the one-item source set, all keys belong to the wrapped target.
  destOptions_->SaveToFile(fileName, section);
}

void TFake1ItemDestSetOptions::LoadFromFile(const std::string& fileName,
                                            const std::string& section) {
  destOptions_->LoadFromFile(fileName, section);
}

bool TFake1ItemDestSetOptions::IsSame(const TDataConvertModel& other) const {
  return destOptions_->IsSame(*SameClass<TFake1ItemDestSetOptions>(other).DestOptions());
}

std::string TFake1ItemDestSetOptions::GetItemDescription(int index) const {
  return destOptions_->GetDestDescription();
}

void TFakeNItemDestSetOptions::SaveToFile(const std::string& fileName, const std::string& section) {
  TIniFile(fileName).WriteString(section, "DestSchema", DestSchema);
}

void TFakeNItemDestSetOptions::LoadFromFile(const std::string& fileName,
                                            const std::string& section) {
  DestSchema = TMyIniFile(ExpandFileName(fileName)).ReadString(section, "DestSchema", "");
}

bool TFakeNItemDestSetOptions::IsSame(const TDataConvertModel& other) const {
  return DestSchema == SameClass<TFakeNItemDestSetOptions>(other).DestSchema;
}

// --- item maps ---

void TFakeItemMapOptions::SetTypeOptions(const TConvertTypeOptions& typeOptions) {
  GivenTypeOptions = typeOptions;
  // Records the options and the fact of the call, so tests can check what the session passed to
  // the map.
  TypeOptionsGiven = true;
}

void TFakeItemMapOptions::SaveToFile(const std::string& fileName, const std::string& section) {
  TIniFile(fileName).WriteString(section, "TableMaps", TableMaps);
}

void TFakeItemMapOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
  TableMaps = TMyIniFile(ExpandFileName(fileName)).ReadString(section, "TableMaps", "");
}

bool TFakeItemMapOptions::IsSame(const TDataConvertModel& other) const {
  // Only TableMaps is compared; the recorded type options play no part.
  return TableMaps == SameClass<TFakeItemMapOptions>(other).TableMaps;
}

}  // namespace ferrox::testing
