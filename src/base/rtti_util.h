#pragma once

#include <functional>
#include <memory>
#include <string>
#include <typeinfo>

#include "platform/error.h"

namespace ferrox {

/// Root of every class that can be created by name. Its class name is the C++ type's own name
/// without namespaces ("TTableSourceOptions").
class TObject {
 public:
  virtual ~TObject() = default;
  std::string ClassName() const;
};

/// The unqualified class name of a C++ type ("ferrox::TFoo" -> "TFoo").
std::string ClassNameOfType(const std::type_info& type);

/// Class registry: creates objects from qualified class names
/// ("UTableSourceOptions.TTableSourceOptions"). Classes are made known by explicit registration
/// calls at start; a class named T + Name is registered as "U" + Name + ".T" + Name.
class TRttiUtil {
 public:
  using Creator = std::function<std::unique_ptr<TObject>()>;
  using ComponentCreator = std::function<std::unique_ptr<TObject>(TObject* owner)>;

  /// Registers T (default-constructible) under its qualified name.
  template <class T>
  static void RegisterClass() {
    RegisterCreator(QualifiedNameOf(ClassNameOfType(typeid(T))),
                    [] { return std::unique_ptr<TObject>(new T()); });
  }

  /// Registers a component class T, constructed with its owner, under its qualified name.
  template <class T>
  static void RegisterComponentClass() {
    RegisterComponentCreator(QualifiedNameOf(ClassNameOfType(typeid(T))),
                             [](TObject* owner) { return std::unique_ptr<TObject>(new T(owner)); });
  }

  /// Registers a creator under an explicit qualified name (platform classes keep their own
  /// module names).
  static void RegisterCreator(const std::string& qualifiedName, Creator creator);
  static void RegisterComponentCreator(const std::string& qualifiedName, ComponentCreator creator);
  static bool IsRegistered(const std::string& qualifiedName);

  /// "U" + Name + ".T" + Name for a class name "T" + Name.
  static std::string QualifiedNameOf(const std::string& className);

  /// Creates by qualified name; an unknown name is logged and raised as
  /// "Can not find class type: " + name.
  static std::unique_ptr<TObject> CreateObject(const std::string& qualifiedName);
  static std::unique_ptr<TObject> CreateComponent(const std::string& qualifiedName, TObject* owner);

  /// Creates by qualified name and checks the object is a T; otherwise raises
  /// "Cast Error: TObject to " + T + ", Real type: " + the object's class.
  template <class T>
  static std::unique_ptr<T> CreateObjectAs(const std::string& qualifiedName) {
    return CastTo<T>(CreateObject(qualifiedName));
  }

  template <class T>
  static std::unique_ptr<T> CastTo(std::unique_ptr<TObject> object) {
    if (auto* typed = dynamic_cast<T*>(object.get())) {
      object.release();
      return std::unique_ptr<T>(typed);
    }
    throw Error(CastErrorText(ClassNameOfType(typeid(T)), object ? object->ClassName() : "nil"));
  }

  static std::string CastErrorText(const std::string& expected, const std::string& real);
};

}  // namespace ferrox
