#pragma once

#include <memory>
#include <string>

#include "options/convert_type_options.h"

namespace ferrox {

class TConvertSessionObjectFactory;
class TDataConvertController;
class TDestController;
class TPartUIPackage;
class TSourceController;
class TSourceUIPackage;
class TWizardDlg;

/// The window's side of the session object factory: creates the pages, areas and controllers
/// of a session kind by their registered class names, from the factory's role tables and the
/// kind's shape (one to one, many to one, many to many).
class TWizardObjectFactory {
 public:
  /// Over the application's session object factory.
  TWizardObjectFactory();
  explicit TWizardObjectFactory(TConvertSessionObjectFactory& factory) : factory_(factory) {}

  std::unique_ptr<TWizardDlg> NewWizardDialog(const std::string& itemType,
                                              const std::string& dialogType) const;

  /// "ShowDataSourceUIPackage" wraps the area of type + "_Origin"; others by role name.
  std::unique_ptr<TSourceUIPackage> NewSourceUIPackage(const std::string& sourceType) const;
  std::unique_ptr<TSourceController> NewSourceController(const std::string& sourceType) const;
  std::unique_ptr<TPartUIPackage> NewDestUIPackage(const std::string& destType) const;
  std::unique_ptr<TDestController> NewDestController(const std::string& destType) const;

  /// The choice area and controller of a set's item type ("Table": a schema and its tables).
  std::unique_ptr<TPartUIPackage> NewSourceSetChoiceUIPackage(const std::string& itemType) const;
  std::unique_ptr<TDataConvertController> NewSourceSetChoiceController(
      const std::string& itemType) const;

  /// The contain area and controller of a target set's item type ("Table": a schema).
  std::unique_ptr<TPartUIPackage> NewDestSetContainUIPackage(const std::string& itemType) const;
  std::unique_ptr<TDataConvertController> NewDestSetContainController(
      const std::string& itemType) const;

  std::unique_ptr<TPartUIPackage> NewSourceAreaUIPackage(const TConvertTypeOptions& type) const;
  std::unique_ptr<TPartUIPackage> NewDestAreaUIPackage(const TConvertTypeOptions& type) const;
  std::unique_ptr<TPartUIPackage> NewItemMapUIPackage(const TConvertTypeOptions& type) const;
  std::unique_ptr<TPartUIPackage> NewFieldMapUIPackage(const TConvertTypeOptions& type) const;
  std::unique_ptr<TPartUIPackage> NewPreviewUIPackage(const TConvertTypeOptions& type) const;
  std::unique_ptr<TPartUIPackage> NewExecuteUIPackage(const TConvertTypeOptions& type) const;

  std::unique_ptr<TDataConvertController> NewSourceSetController(
      const TConvertTypeOptions& type) const;
  std::unique_ptr<TDataConvertController> NewDestSetController(
      const TConvertTypeOptions& type) const;
  std::unique_ptr<TDataConvertController> NewItemMapController(
      const TConvertTypeOptions& type) const;
  std::unique_ptr<TDataConvertController> NewFieldMapController(
      const TConvertTypeOptions& type) const;
  std::unique_ptr<TDataConvertController> NewPreviewController(
      const TConvertTypeOptions& type) const;
  std::unique_ptr<TDataConvertController> NewExecuteController(
      const TConvertTypeOptions& type) const;

  TConvertSessionObjectFactory& Factory() const { return factory_; }

 private:
  /// The class of a shape: one to one, many to one, many to many; raises the factory's
  /// "TConvertSessionObjectFactory." + operation + " Error ConvertTypeOptions: " text for a
  /// kind of none of the three.
  static std::string ByShape(const TConvertTypeOptions& type, const std::string& operation,
                             const char* oneToOne, const char* manyToOne, const char* manyToMany);
  template <class T>
  static std::unique_ptr<T> Create(const std::string& shortName);

  TConvertSessionObjectFactory& factory_;
};

}  // namespace ferrox
