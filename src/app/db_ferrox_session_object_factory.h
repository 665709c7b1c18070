#pragma once

#include "app/session_object_factory.h"

namespace ferrox {

/// The product's session factory: the four session kinds, their file settings and the role
/// tables of table, query and schema sources and targets.
class TDBFerroxSessionObjectFactory : public TConvertSessionObjectFactory {
 public:
  TDBFerroxSessionObjectFactory();

  /// The field-map grid of this product hides its "NULLIF" column.
  bool ShowsNullIfColumn() const override { return false; }
  /// The product's source and target pages, then the framework's.
  std::string WizardDialogClass(const std::string& itemType,
                                const std::string& dialogType) const override;

 protected:
  void RegisterSessionKinds() override;
  void RegisterSessionFileSettings() override;
  void RegisterForms() override {}
  void RegisterClasses() override;
};

}  // namespace ferrox
