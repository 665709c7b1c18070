#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "options/data_convert_model.h"
#include "options/table_location.h"

namespace ferrox {

using TSampleRows = std::vector<std::vector<std::string>>;

class TDataReader;
class TTableStruct;
class TPartColumnDataReaderAdapter;
class TConvertSessionObjectFactory;

/// The source side of one copy item: which item is read, which of its columns are selected
/// (in map order), a preview of its rows, and the reader that delivers them.
class TSourceOptions : public TDataConvertModel {
 public:
  TSourceOptions();
  ~TSourceOptions() override;

  std::string SetType = "SetType1To1";
  bool MapColumns = false;
  std::vector<std::string> SelectedColumns;  ///< 0-based source positions as decimal texts
  std::vector<std::string> ColumnNames;
  TSampleRows PreviewRows;
  std::unique_ptr<TDataReader> DataReader;
  std::unique_ptr<TTableStruct> TableStruct;

  /// Creates the table structure and the reader; derived classes call it from their own
  /// construction (virtual calls do not reach them from this constructor).
  void Construct();

  void SaveToFile(const std::string& fileName, const std::string& section) override;
  void LoadFromFile(const std::string& fileName, const std::string& section) override;
  bool IsSame(const TDataConvertModel& other) const override;
  void AfterLoad() override { RefreshColumns(); }
  std::string Describe() const override;

  virtual void CreateTableStruct();
  /// DataReader itself when every column is selected, else a reader of the selection only.
  virtual TDataReader* GetDataReader();
  virtual void CreateDataReader() = 0;
  virtual void PrepareReader() = 0;
  virtual void PrepareReaderForPreview() { PrepareReader(); }
  virtual void BuildTableStruct();
  /// Clears the whole selection when any selected position is beyond the known columns.
  virtual void DropInvalidSelection();
  virtual bool CanPreview() const { return true; }
  virtual void BeforeRefresh() {}
  virtual void BuildTableStructForMap() { BuildTableStruct(); }
  virtual std::string GetSourceDescription() const = 0;
  virtual std::string GetItemName() const = 0;
  virtual void SetItemName(const std::string& name) = 0;
  /// The database table the rows come from; nothing for any other source.
  virtual std::optional<TTableLocation> ReadTable() const { return std::nullopt; }

  /// Reads the column names and up to 10 preview rows from the source.
  virtual void RefreshColumns() { RefreshPreview(); }
  /// Reads the column names and up to 10 preview rows through the reader's first rows.
  void RefreshPreview();
  /// The first rows for a writer that detects formats from them: the preview rows.
  virtual const TSampleRows& SampleRows() { return PreviewRows; }
  /// Gets the side ready for a copy: refresh, drop a stale selection, select all when nothing
  /// is selected, build the structure, prepare the reader.
  void PrepareConvert();
  bool AllColumnsSelected() const;
  /// Replaces the selection (0-based positions, in the order they are written) and gets the
  /// structure and the reader ready for it.
  void SelectColumns(std::vector<std::string> positions);

 private:
  std::unique_ptr<TPartColumnDataReaderAdapter> columnAdapter_;
};

/// What a session holds for its source side: one item or a set of items.
class TSourceSetOptions : public TDataConvertModel {
 public:
  TSourceSetOptions();
  ~TSourceSetOptions() override;

  /// Second construction step: asks the session object factory for the source options of
  /// itemType and owns them.
  virtual void Init(TConvertSessionObjectFactory& factory, const std::string& itemType,
                    const std::string& setTypeWord);

  virtual void BeforeSelect() {}
  virtual void SelectItem(int index) = 0;
  virtual int GetItemCount() const = 0;
  virtual std::string GetItemDescription(int index) const = 0;
  /// The source description used by the session's description text.
  virtual std::string GetSetDescription() const { return GetItemDescription(0); }

  TSourceOptions* SourceOptions() const { return sourceOptions_.get(); }
  const std::string& ItemType() const { return itemType_; }

 protected:
  std::unique_ptr<TSourceOptions> sourceOptions_;
  std::string itemType_;
};

}  // namespace ferrox
