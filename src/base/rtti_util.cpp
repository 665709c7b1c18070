/*
 * Keeps a registry that builds objects by qualified class name. It has one table for plain objects
 * and one for components given an owner. Registering a name again replaces its creator, and
 * creating by an unknown name logs the name on "Global" and throws Error. It also turns type info
 * into short class names and short names into qualified ones.
 */
#include "base/rtti_util.h"

#include <cxxabi.h>

#include <cstdlib>
#include <map>

#include "log/log.h"

namespace ferrox {
namespace {

// A name may sit in both tables; IsRegistered accepts either one.
struct Registry {
  std::map<std::string, TRttiUtil::Creator> creators;
  std::map<std::string, TRttiUtil::ComponentCreator> componentCreators;
};

// A function-local static is built on first use, so registration from any static initializer finds
// it ready.
Registry& TheRegistry() {
  static Registry registry;
  return registry;
}

[[noreturn]] void RaiseClassNotFound(const std::string& qualifiedName) {
  std::string message = "Can not find class type: " + qualifiedName;
  GetLogger("Global").Error(message);
  throw Error(message);
}

}  // namespace

std::string TObject::ClassName() const { return ClassNameOfType(typeid(*this)); }

std::string ClassNameOfType(const std::type_info& type) {
  int status = 0;
  std::unique_ptr<char, decltype(&std::free)> demangled(
      abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), &std::free);
  // When demangling fails, the raw type name is used.
  std::string name = (status == 0 && demangled) ? demangled.get() : type.name();
  auto lastColon = name.rfind("::");
  // Keeps only the part after the last "::": "ferrox::TFoo" gives "TFoo".
  return lastColon == std::string::npos ? name : name.substr(lastColon + 2);
}

void TRttiUtil::RegisterCreator(const std::string& qualifiedName, Creator creator) {
  TheRegistry().creators[qualifiedName] = std::move(creator);
}

void TRttiUtil::RegisterComponentCreator(const std::string& qualifiedName,
                                         ComponentCreator creator) {
  TheRegistry().componentCreators[qualifiedName] = std::move(creator);
}

bool TRttiUtil::IsRegistered(const std::string& qualifiedName) {
  const auto& registry = TheRegistry();
  return registry.creators.count(qualifiedName) || registry.componentCreators.count(qualifiedName);
}

std::string TRttiUtil::QualifiedNameOf(const std::string& className) {
  // "TSourceOptions" gives "USourceOptions.TSourceOptions"; "Foo", without a leading T, gives
  // "UFoo.TFoo".
  std::string name = (!className.empty() && className[0] == 'T') ? className.substr(1) : className;
  return "U" + name + ".T" + name;
}

std::unique_ptr<TObject> TRttiUtil::CreateObject(const std::string& qualifiedName) {
  const auto& creators = TheRegistry().creators;
  auto found = creators.find(qualifiedName);
  if (found == creators.end()) RaiseClassNotFound(qualifiedName);
  return found->second();
}

std::unique_ptr<TObject> TRttiUtil::CreateComponent(const std::string& qualifiedName,
                                                    TObject* owner) {
  const auto& creators = TheRegistry().componentCreators;
  auto found = creators.find(qualifiedName);
  if (found == creators.end()) RaiseClassNotFound(qualifiedName);
  return found->second(owner);
}

std::string TRttiUtil::CastErrorText(const std::string& expected, const std::string& real) {
  return "Cast Error: TObject to " + expected + ", Real type: " + real;
}

}  // namespace ferrox
