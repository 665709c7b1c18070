/*
 * Chooses the wizard's UI packages and controllers for a conversion from its type options. For a
 * source or destination type, the session object factory gives a class name, which is created by
 * name through TRttiUtil. The two ShowData names are built directly, with the type plus "_Origin".
 * For the session's shape, ByShape rejects any shape other than one to one, many to one and many
 * to many, and fixed classes are picked. The field map and preview choices depend only on the
 * destination type.
 */
#include "wizard/wizard_object_factory.h"

#include "app/session_object_factory.h"
#include "base/global_store.h"
#include "base/rtti_util.h"
#include "wizard/convert_ui_package.h"
#include "wizard/dest_controllers.h"
#include "wizard/execute_controller.h"
#include "wizard/field_map_controller.h"
#include "wizard/item_map_controllers.h"
#include "wizard/source_controllers.h"
#include "wizard/source_set_controllers.h"
#include "wizard/summary_controllers.h"
#include "wizard/wizard_dlg.h"

namespace ferrox {
namespace {

const char kShowDataSourceUIPackage[] = "ShowDataSourceUIPackage";
const char kShowDataSourceController[] = "ShowDataSourceController";

}  // namespace

// The session object factory is taken from the global store once, when this object is built.
TWizardObjectFactory::TWizardObjectFactory()
    : factory_(GlobalStore().RequireSessionObjectFactory()) {}

template <class T>
std::unique_ptr<T> TWizardObjectFactory::Create(const std::string& shortName) {
  // The short name is turned into a qualified class name, and the created object is returned as T.
  return TRttiUtil::CreateObjectAs<T>(TConvertSessionObjectFactory::QualifiedClassName(shortName));
}

std::string TWizardObjectFactory::ByShape(const TConvertTypeOptions& type,
                                          const std::string& operation, const char* oneToOne,
                                          const char* manyToOne, const char* manyToMany) {
  // The shapes are tested in this order, and the first that holds decides.
  if (type.Is1To1()) return oneToOne;
  if (type.IsNTo1()) return manyToOne;
  if (type.IsNToN()) return manyToMany;
  // A type with none of the three shapes raises an error that names the operation and the type's
  // description.
  throw Error("TConvertSessionObjectFactory." + operation +
              " Error ConvertTypeOptions: " + type.Describe());
}

std::unique_ptr<TWizardDlg> TWizardObjectFactory::NewWizardDialog(
    const std::string& itemType, const std::string& dialogType) const {
  return TRttiUtil::CastTo<TWizardDlg>(factory_.NewWizardDialog(itemType, dialogType));
}

std::unique_ptr<TSourceUIPackage> TWizardObjectFactory::NewSourceUIPackage(
    const std::string& sourceType) const {
  const std::string name = factory_.GetSourceTypeClass(sourceType, "SourceUIPackage");
  // This name has no class to create by name; the package is built here for the source type plus
  // "_Origin".
  if (name == kShowDataSourceUIPackage) {
    return std::make_unique<TShowDataSourceUIPackage>(sourceType + "_Origin");
  }
  return Create<TSourceUIPackage>(name);
}

std::unique_ptr<TSourceController> TWizardObjectFactory::NewSourceController(
    const std::string& sourceType) const {
  const std::string name = factory_.GetSourceTypeClass(sourceType, "SourceController");
  // The same special case as the package: the controller is built directly for the source type
  // plus "_Origin".
  if (name == kShowDataSourceController) {
    return std::make_unique<TShowDataSourceController>(sourceType + "_Origin");
  }
  return Create<TSourceController>(name);
}

std::unique_ptr<TPartUIPackage> TWizardObjectFactory::NewDestUIPackage(
    const std::string& destType) const {
  return Create<TPartUIPackage>(factory_.GetDestTypeClass(destType, "DestUIPackage"));
}

std::unique_ptr<TDestController> TWizardObjectFactory::NewDestController(
    const std::string& destType) const {
  return Create<TDestController>(factory_.GetDestTypeClass(destType, "DestController"));
}

std::unique_ptr<TPartUIPackage> TWizardObjectFactory::NewSourceSetChoiceUIPackage(
    const std::string& itemType) const {
  return Create<TPartUIPackage>(factory_.GetSourceTypeClass(itemType, "SourceSetChoiceUIPackage"));
}

std::unique_ptr<TDataConvertController> TWizardObjectFactory::NewSourceSetChoiceController(
    const std::string& itemType) const {
  return Create<TDataConvertController>(
      factory_.GetSourceTypeClass(itemType, "SourceSetChoiceController"));
}

std::unique_ptr<TPartUIPackage> TWizardObjectFactory::NewDestSetContainUIPackage(
    const std::string& itemType) const {
  return Create<TPartUIPackage>(factory_.GetDestTypeClass(itemType, "DestSetContainUIPackage"));
}

std::unique_ptr<TDataConvertController> TWizardObjectFactory::NewDestSetContainController(
    const std::string& itemType) const {
  return Create<TDataConvertController>(
      factory_.GetDestTypeClass(itemType, "DestSetContainController"));
}

std::unique_ptr<TPartUIPackage> TWizardObjectFactory::NewSourceAreaUIPackage(
    const TConvertTypeOptions& type) const {
  // The call only rejects an unknown shape; its empty result is not used. The same holds for every
  // ByShape call below.
  ByShape(type, "NewSourceAreaUIPackage", "", "", "");
  if (!type.Is1To1()) {
    // Many to one and many to many both get the set package for the source set's item type; one to
    // one gets the source type's own package.
    return std::make_unique<TNItemSourceSetUIPackage>(ItemTypeOfSet(type.SourceType));
  }
  return NewSourceUIPackage(type.SourceType);
}

std::unique_ptr<TPartUIPackage> TWizardObjectFactory::NewDestAreaUIPackage(
    const TConvertTypeOptions& type) const {
  ByShape(type, "NewDestAreaUIPackage", "", "", "");
  // Only many to many has a destination set; the other shapes use the destination type's own
  // package.
  if (type.IsNToN()) return std::make_unique<TNItemDestSetUIPackage>(ItemTypeOfSet(type.DestType));
  return NewDestUIPackage(type.DestType);
}

std::unique_ptr<TPartUIPackage> TWizardObjectFactory::NewItemMapUIPackage(
    const TConvertTypeOptions& type) const {
  ByShape(type, "NewItemMapUIPackage", "", "", "");
  if (type.IsNToN()) return std::make_unique<TItemMapUIPackage>();
  return std::make_unique<TNullItemMapUIPackage>();
}

std::unique_ptr<TPartUIPackage> TWizardObjectFactory::NewFieldMapUIPackage(
    const TConvertTypeOptions& type) const {
  // Set destinations have no field map, so their area is an empty package.
  if (type.DestType == "TableSet" || type.DestType == "MongoCollectionSet") {
    return std::make_unique<TPartUIPackage>();
  }
  return std::make_unique<TFieldMapUIPackage>();
}

std::unique_ptr<TPartUIPackage> TWizardObjectFactory::NewPreviewUIPackage(
    const TConvertTypeOptions& type) const {
  // Only a Table destination gets the grid preview; every other destination gets an empty area.
  if (type.DestType == "Table") return std::make_unique<TGridPreviewUIPackage>();
  return std::make_unique<TPartUIPackage>();
}

std::unique_ptr<TPartUIPackage> TWizardObjectFactory::NewExecuteUIPackage(
    const TConvertTypeOptions& type) const {
  ByShape(type, "NewExecuteUIPackage", "", "", "");
  if (!type.Is1To1()) return std::make_unique<TNItemConvertExecuteUIPackage>();
  return std::make_unique<TConvertExecuteUIPackage>();
}

std::unique_ptr<TDataConvertController> TWizardObjectFactory::NewSourceSetController(
    const TConvertTypeOptions& type) const {
  ByShape(type, "NewSourceSetController", "", "", "");
  if (!type.Is1To1()) {
    // The set type word follows the shape: "SetTypeNToN" for many to many, "SetTypeNTo1" for many
    // to one.
    return std::make_unique<TNItemSourceSetController>(
        ItemTypeOfSet(type.SourceType), type.IsNToN() ? "SetTypeNToN" : "SetTypeNTo1");
  }
  return std::make_unique<T1ItemSourceSetController>(type.SourceType);
}

std::unique_ptr<TDataConvertController> TWizardObjectFactory::NewDestSetController(
    const TConvertTypeOptions& type) const {
  ByShape(type, "NewDestSetController", "", "", "");
  if (type.IsNToN()) {
    return std::make_unique<TNItemDestSetController>(ItemTypeOfSet(type.DestType));
  }
  return std::make_unique<T1ItemDestSetController>(type.DestType);
}

std::unique_ptr<TDataConvertController> TWizardObjectFactory::NewItemMapController(
    const TConvertTypeOptions& type) const {
  // No shape check here: any type that is not many to many gets the null item map.
  if (type.IsNToN()) return std::make_unique<TNToNItemMapController>(type);
  return std::make_unique<TNullItemMapController>();
}

std::unique_ptr<TDataConvertController> TWizardObjectFactory::NewFieldMapController(
    const TConvertTypeOptions& type) const {
  // Only Table and the two set destinations have a field map controller; any other destination
  // type raises an error, although NewFieldMapUIPackage accepts it.
  if (type.DestType == "Table") return std::make_unique<TTableFieldMapController>();
  if (type.DestType == "TableSet" || type.DestType == "MongoCollectionSet") {
    return std::make_unique<TNullFieldMapController>();
  }
  throw Error("TConvertSessionObjectFactory.NewFieldMapController Error ConvertTypeOptions: " +
              type.Describe());
}

std::unique_ptr<TDataConvertController> TWizardObjectFactory::NewPreviewController(
    const TConvertTypeOptions& type) const {
  if (type.DestType == "Table") return std::make_unique<TGridPreviewController>();
  return std::make_unique<TNullPreviewController>();
}

std::unique_ptr<TDataConvertController> TWizardObjectFactory::NewExecuteController(
    const TConvertTypeOptions& type) const {
  ByShape(type, "NewExecuteController", "", "", "");
  if (!type.Is1To1()) {
    // The word for the source type's items is looked up statically on the session object factory
    // class.
    return std::make_unique<TNItemConvertSessionExecuteController>(
        TConvertSessionObjectFactory::GetItemsWord(type.SourceType));
  }
  return std::make_unique<TConvertSessionExecuteController>();
}

}  // namespace ferrox
