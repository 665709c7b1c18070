#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "options/data_convert_model.h"
#include "base/text.h"
#include "options/table_location.h"

namespace ferrox {

class TDataWriter;
class TConvertSessionObjectFactory;

/// One target field as the field map adds it.
struct TDestItemInfo {
  std::string Name;
  std::string DataFormat;
  std::string NullIf;
  bool Flag = false;
};

/// The target side of one copy item: the target field of each mapped source column, with its
/// date/number format and null-if text, and the writer that stores the rows.
class TDestOptions : public TDataConvertModel {
 public:
  TDestOptions();
  ~TDestOptions() override;

  std::vector<std::string> FieldNames;
  TNameValueList FieldFormats;
  TNameValueList FieldNullIfs;
  std::vector<std::string> FlaggedFields;
  /// Several source items go into this one target (the writer prepares before the first item
  /// and finishes after the last one only).
  bool SeveralItems = false;
  bool FirstItem = false;
  bool LastItem = false;

  /// Creates the writer; derived classes call it from their own construction.
  void Construct() { CreateWriter(); }

  void ClearFields();
  /// Adds a field; its format is kept only when the target column takes a date format.
  void AddDetectedField(const TDestItemInfo& info);
  /// Adds a field as stored; a non-empty format is always kept.
  void AddStoredField(const TDestItemInfo& info);
  std::string GetFieldName(int index) const;
  std::string GetFieldFormat(int index) const;
  std::string GetFieldNullIf(int index) const;
  bool IsFieldFlagged(int index) const;
  int GetFieldCount() const { return static_cast<int>(FieldNames.size()); }
  /// AfterLoad, then PrepareWriter: run before each copy of a data-taking target.
  void PrepareConvert();

  bool IsSame(const TDataConvertModel& other) const override;
  virtual void CreateWriter() = 0;
  virtual void FreeWriter();
  virtual void PrepareWriter() = 0;
  virtual bool TransfersData() const { return true; }
  virtual std::string GetDestDescription() const = 0;
  virtual std::string GetItemName() const = 0;
  virtual void AddFieldsFromStruct() = 0;
  /// The columns of the target item, in order, that source columns can be paired with by
  /// name; none when the target has no named columns.
  virtual std::vector<std::string> TargetColumnNames() const { return {}; }
  /// Whether the target column takes a date format (a date, time or timestamp column).
  virtual bool IsDateField(const std::string& fieldName) const { return false; }
  /// The date formats a field of the target may be given; none when the target reads no dates.
  virtual std::vector<std::string> OfferedDateFormats() { return {}; }
  /// The format of the dates in column of the sample, for a date field of the target; empty
  /// for any other field.
  virtual std::string DetectDateFormat(const std::string& fieldName, size_t column,
                                       const std::vector<std::vector<std::string>>& sample) {
    return {};
  }

  /// The writer rows go to (a derived class may choose among several).
  virtual TDataWriter* Writer() const { return writer_.get(); }
  /// The database table the rows go to; nothing when they go elsewhere (a file).
  virtual std::optional<TTableLocation> WriteTable() const { return std::nullopt; }

 protected:
  void AddField(const TDestItemInfo& info, bool keepFormat);
  std::unique_ptr<TDataWriter> writer_;
};

/// What a session holds for its target side: one target item or a set of them.
class TDestSetOptions : public TDataConvertModel {
 public:
  TDestSetOptions();
  ~TDestSetOptions() override;

  /// Second construction step: asks the session object factory for the target options of
  /// itemType and owns them.
  virtual void Init(TConvertSessionObjectFactory& factory, const std::string& itemType);
  virtual void BeforeSelect() {}
  virtual std::string GetItemDescription(int index) const = 0;

  TDestOptions* DestOptions() const { return destOptions_.get(); }
  const std::string& ItemType() const { return itemType_; }

 protected:
  std::unique_ptr<TDestOptions> destOptions_;
  std::string itemType_;
};

}  // namespace ferrox
