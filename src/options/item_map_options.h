#pragma once

#include <set>
#include <string>
#include <vector>

#include "options/data_convert_model.h"

namespace ferrox {

/// How a run of a many-table session handles the target tables that foreign keys link.
struct TSetRunPlan {
  /// Items (run indexes) whose target tables are emptied before any item is filled, children
  /// before the tables they reference.
  std::vector<int> EmptyFirst;
  /// Items whose statements run with foreign key checks off: their tables' keys form a cycle.
  std::set<int> ChecksOff;
  /// The tables (exact names, in the target schema) the session writes.
  std::set<std::string> Tables;
};

class TSourceSetOptions;
class TDestSetOptions;
class TConvertTypeOptions;

/// Base of the item maps: which source item goes to which target item. Refers to the
/// session's source and target set options without owning them.
class TItemMapOptions : public TDataConvertModel {
 public:
  void SetSourceSetOptions(TSourceSetOptions* options) { sourceSet_ = options; }
  void SetDestSetOptions(TDestSetOptions* options) { destSet_ = options; }
  /// Second construction step for maps that depend on the session kind.
  virtual void SetTypeOptions(const TConvertTypeOptions& typeOptions) {}
  virtual int GetItemCount() const;
  /// Points the current source and target options at item index (0-based) and sets the
  /// shared-destination flags of the target options.
  virtual void PrepareItem(int index) = 0;
  virtual void AfterConvertOne(int index) {}
  /// Finishes the session's items together once each has been copied.
  virtual void AfterConvertAll() {}
  /// Plans a run of the items; a map of one target plans nothing.
  virtual TSetRunPlan PlanSetRun() { return {}; }

  TSourceSetOptions* SourceSet() const { return sourceSet_; }
  TDestSetOptions* DestSet() const { return destSet_; }

 protected:
  TSourceSetOptions* sourceSet_ = nullptr;
  TDestSetOptions* destSet_ = nullptr;
};

}  // namespace ferrox
