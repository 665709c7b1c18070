#pragma once

#include <memory>
#include <string>
#include <vector>

#include "options/convert_type_options.h"
#include "options/task_session.h"

namespace ferrox {

class TConvertSessionObjectFactory;
class TSourceSetOptions;
class TDestSetOptions;
class TItemMapOptions;
class TConvertRowsSelectOptions;
class TConvertMiscOptions;
class TConvertItem;

/// One copy task in memory: the kind, what is read, where it goes, which item goes where,
/// which rows are taken and how many bad rows are tolerated — six option objects in the order
/// they are saved, loaded, compared and logged.
class TConvertSession : public TTaskSession {
 public:
  TConvertSession(TConvertSessionObjectFactory& factory, const TConvertTypeOptions& typeOptions);
  ~TConvertSession() override;

  TConvertTypeOptions& TypeOptions() { return *typeOptions_; }
  const TConvertTypeOptions& TypeOptions() const { return *typeOptions_; }
  TSourceSetOptions& SourceSetOptions() const { return *sourceSet_; }
  TDestSetOptions& DestSetOptions() const { return *destSet_; }
  TItemMapOptions& ItemMapOptions() const { return *itemMap_; }
  TConvertRowsSelectOptions& RowsSelectOptions() const { return *rowsSelect_; }
  TConvertMiscOptions& MiscOptions() const { return *misc_; }
  TConvertSessionObjectFactory& Factory() const { return factory_; }

  std::vector<TDataConvertModel*> Models() const override;
  int ItemCount() const;
  /// Selects item index and wires the convert item to the current options.
  void ConfigOne(int index);
  /// Whether the current target takes rows (not for "Struct Only").
  bool NeedConvertData() const;
  void AfterConvertOne(int index);
  /// After the last item: what ties the items together (foreign keys between created tables).
  void AfterConvertAll();
  /// The current source's short name (a table source: its trimmed table name).
  std::string ItemSourceName() const;
  std::string ItemDestName() const;
  /// The current source's description, for the lists of failed and succeeded items.
  std::string ItemSourceLabel() const;
  TConvertItem& ConvertItem() const { return *convertItem_; }
  bool IsBlank() const override;
  std::unique_ptr<TTaskSession> NewEmpty() const override;
  /// "From : " + source description + CR LF + "To : " + target description.
  std::string Description() const override;

 protected:
  void AfterLoadFromFile(const std::string& fileName) override;

 private:
  TConvertSessionObjectFactory& factory_;
  std::unique_ptr<TConvertTypeOptions> typeOptions_;
  std::unique_ptr<TSourceSetOptions> sourceSet_;
  std::unique_ptr<TDestSetOptions> destSet_;
  std::unique_ptr<TItemMapOptions> itemMap_;
  std::unique_ptr<TConvertRowsSelectOptions> rowsSelect_;
  std::unique_ptr<TConvertMiscOptions> misc_;
  std::unique_ptr<TConvertItem> convertItem_;
};

}  // namespace ferrox
