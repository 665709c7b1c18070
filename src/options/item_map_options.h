#pragma once

#include "options/data_convert_model.h"

namespace ferrox {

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

  TSourceSetOptions* SourceSet() const { return sourceSet_; }
  TDestSetOptions* DestSet() const { return destSet_; }

 protected:
  TSourceSetOptions* sourceSet_ = nullptr;
  TDestSetOptions* destSet_ = nullptr;
};

}  // namespace ferrox
