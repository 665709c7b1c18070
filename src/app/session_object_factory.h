#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/rtti_util.h"
#include "options/convert_type_options.h"

namespace ferrox {

class TConvertSession;
class TSourceOptions;
class TSourceSetOptions;
class TSourceSetChoiceOptions;
class TDestOptions;
class TDestSetOptions;
class TDestSetContainOptions;
class TItemMapOptions;
class TConvertSessionExecutor;
class TConvertOutputer;

/// Creates sessions of the kinds a product knows.
class TSessionObjectFactory : public TObject {
 public:
  /// The file's extension (with its dot) is exactly one of the registered extensions.
  virtual bool IsSessionFile(const std::string& fileName) const = 0;
  /// A session of the kind found in the file (or named by its extension), loaded from it.
  virtual std::unique_ptr<TConvertSession> NewSessionFromFile(const std::string& fileName) = 0;
};

/// The conversion framework's session factory: session kinds by extension, their file
/// settings, and the role tables that map a source or target type and a role word to the
/// class that plays the role. A product fills the tables by overriding the Register hooks.
class TConvertSessionObjectFactory : public TSessionObjectFactory {
 public:
  ~TConvertSessionObjectFactory() override;

  /// Runs the registration hooks (a separate step: virtual calls don't reach a derived class
  /// from the base constructor). Products call it from their own constructor.
  void Initialize();

  bool IsSessionFile(const std::string& fileName) const override;
  std::unique_ptr<TConvertSession> NewSessionFromFile(const std::string& fileName) override;

  std::string GetSourceTypeClass(const std::string& sourceType, const std::string& role) const;
  std::string GetDestTypeClass(const std::string& destType, const std::string& role) const;
  static std::string QualifiedClassName(const std::string& shortName);

  /// Creates the class that plays role for a source (or target) type, checked to be a T.
  template <class T>
  std::unique_ptr<T> NewSourceRoleObject(const std::string& sourceType, const std::string& role) {
    return TRttiUtil::CreateObjectAs<T>(QualifiedClassName(GetSourceTypeClass(sourceType, role)));
  }
  template <class T>
  std::unique_ptr<T> NewDestRoleObject(const std::string& destType, const std::string& role) {
    return TRttiUtil::CreateObjectAs<T>(QualifiedClassName(GetDestTypeClass(destType, role)));
  }

  std::unique_ptr<TSourceOptions> NewSourceOptions(const std::string& sourceType);
  std::unique_ptr<TSourceSetChoiceOptions> NewSourceSetChoiceOptions(const std::string& sourceType);
  std::unique_ptr<TDestOptions> NewDestOptions(const std::string& destType);
  std::unique_ptr<TDestSetContainOptions> NewDestSetContainOptions(const std::string& destType);

  std::unique_ptr<TConvertSession> NewSession(const TConvertTypeOptions& typeOptions);
  /// A new executor; the file name is not used.
  std::unique_ptr<TConvertSessionExecutor> NewSessionExecutor(const std::string& fileName);
  /// An outputer that writes everything to logFile.
  std::unique_ptr<TConvertOutputer> NewLogOutputer(const std::string& sessionFile,
                                                   const std::string& logFile);
  std::unique_ptr<TSourceSetOptions> NewSourceSetOptions(const TConvertTypeOptions& typeOptions);
  std::unique_ptr<TDestSetOptions> NewDestSetOptions(const TConvertTypeOptions& typeOptions);
  std::unique_ptr<TItemMapOptions> NewItemMapOptions(const TConvertTypeOptions& typeOptions);

  /// The setting of a kind; an empty record for a kind without one.
  TSessionFileSetting GetSessionFileSetting(const std::string& convertType) const;
  /// The kind registered for an extension (with its dot, any case); empty when none.
  std::string GetConvertTypeOfExtension(const std::string& extension) const;
  std::vector<std::string> Extensions() const;
  std::vector<std::string> SessionKinds() const;

  /// A new wizard page of a role ("Source", "SourceSet", "Dest", "DestSet", "Summary",
  /// "Convert") for an item type, created by its class name (the window registers the pages);
  /// an unknown pair raises "Error ItemType/DlgType: " + item type + "/" + role.
  std::unique_ptr<TObject> NewWizardDialog(const std::string& itemType,
                                           const std::string& dialogType) const;
  /// The short class name of that page.
  virtual std::string WizardDialogClass(const std::string& itemType,
                                        const std::string& dialogType) const;
  /// Whether the field-map grid shows its "NULLIF" column.
  virtual bool ShowsNullIfColumn() const { return true; }

  static bool IsFileType(const std::string& typeName);
  /// The word for a set's items in user messages: "tables", "collections" or "files".
  static std::string GetItemsWord(const std::string& setType);

  /// Reads the session type from a file's own section (the first of the known section markers
  /// found), or builds it from the kind registered for the file's extension.
  TConvertTypeOptions ReadTypeOptionsOfFile(const std::string& fileName) const;

 protected:
  virtual void RegisterSessionKinds() = 0;
  virtual void RegisterSessionFileSettings() = 0;
  virtual void RegisterForms() = 0;
  virtual void RegisterClasses() = 0;

  void AddSessionKind(const std::string& extension, const std::string& convertType);
  void AddSessionFileSetting(const std::string& convertType, const TSessionFileSetting& setting);
  void AddSourceClass(const std::string& sourceType, const std::string& role,
                      const std::string& className);
  void AddDestClass(const std::string& destType, const std::string& role,
                    const std::string& className);

  /// Raises "TConvertSessionObjectFactory." + operation + " Error ConvertTypeOptions: " + desc.
  [[noreturn]] static void RaiseKindError(const std::string& operation,
                                          const TConvertTypeOptions& typeOptions);

 private:
  using RoleTable = std::map<std::string, std::vector<std::pair<std::string, std::string>>>;
  static std::string LookUpClass(const RoleTable& table, const std::string& type,
                                 const std::string& role, const std::string& operation,
                                 const std::string& typeWord);
  static void AddClass(RoleTable& table, const std::string& type, const std::string& role,
                       const std::string& className);

  std::vector<std::pair<std::string, std::string>> extensions_;
  std::map<std::string, TSessionFileSetting> fileSettings_;
  RoleTable sourceClasses_;
  RoleTable destClasses_;
};

}  // namespace ferrox
