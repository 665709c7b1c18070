/*
 * Keeps the registries that convert sessions are built from, and creates sessions and their option
 * objects out of them. Subclasses fill the registries through the four hooks that Initialize
 * calls: extensions mapped to convert types, a file setting per convert type, and source and
 * target role tables from role and item type to a short class name. The New methods choose a class
 * name, either from the role tables or from the 1-to-1, N-to-1 or N-to-N shape of the type
 * options, and create that class by name through TRttiUtil. NewSessionFromFile works out a file's
 * type options, creates the session and loads the file into it.
 */
#include "app/session_object_factory.h"

#include <algorithm>
#include <filesystem>

#include "engine/convert_session.h"
#include "engine/convert_session_executor.h"
#include "engine/outputer.h"
#include "options/dest_options.h"
#include "options/item_map_options.h"
#include "base/my_ini_file.h"
#include "base/text.h"
#include "options/set_choice_options.h"
#include "options/source_options.h"
#include "platform/text_file.h"

namespace ferrox {
namespace {

// Prefix of the factory's error messages, so each one names the method that raised it.
constexpr const char* kFactoryName = "TConvertSessionObjectFactory.";

// Keeps the leading dot, so "a/b.uld" gives ".uld", the form extensions are registered in.
std::string ExtensionOf(const std::string& fileName) {
  return std::filesystem::path(fileName).extension().string();
}

}  // namespace

TConvertSessionObjectFactory::~TConvertSessionObjectFactory() = default;

void TConvertSessionObjectFactory::Initialize() {
  RegisterSessionKinds();
  RegisterSessionFileSettings();
  RegisterForms();
  RegisterClasses();
}

// Entries are appended, not keyed: registering one extension twice keeps both, and
// GetConvertTypeOfExtension returns the first match.
void TConvertSessionObjectFactory::AddSessionKind(const std::string& extension,
                                                  const std::string& convertType) {
  extensions_.emplace_back(extension, convertType);
}

void TConvertSessionObjectFactory::AddSessionFileSetting(const std::string& convertType,
                                                         const TSessionFileSetting& setting) {
  fileSettings_[convertType] = setting;
}

// Each role maps to an ordered list of (type, class) pairs. A pair already listed for the type has
// its class replaced in place; otherwise the pair is appended. The type match here is exact, while
// LookUpClass ignores case.
void TConvertSessionObjectFactory::AddClass(RoleTable& table, const std::string& type,
                                            const std::string& role, const std::string& className) {
  auto& pairs = table[role];
  for (auto& [existingType, existingClass] : pairs) {
    if (existingType == type) {
      existingClass = className;
      return;
    }
  }
  pairs.emplace_back(type, className);
}

void TConvertSessionObjectFactory::AddSourceClass(const std::string& sourceType,
                                                  const std::string& role,
                                                  const std::string& className) {
  AddClass(sourceClasses_, sourceType, role, className);
}

void TConvertSessionObjectFactory::AddDestClass(const std::string& destType,
                                                const std::string& role,
                                                const std::string& className) {
  AddClass(destClasses_, destType, role, className);
}

// Throws when the role has no list or no listed type matches. For example,
// GetDestTypeClass("Query", "DestOptions") against the product's tables finds the DestOptions list
// but no Query entry, and throws with "Result Empty Error" and " DestType/ClassType:
// Query/DestOptions".
std::string TConvertSessionObjectFactory::LookUpClass(const RoleTable& table,
                                                      const std::string& type,
                                                      const std::string& role,
                                                      const std::string& operation,
                                                      const std::string& typeWord) {
  const std::string detail = " " + typeWord + "/ClassType: " + type + "/" + role;
  auto list = table.find(role);
  if (list == table.end()) {
    throw Error(kFactoryName + operation + " TryGetValue False Error" + detail);
  }
  std::string className;
  // The loop goes on past a match, so when types differing only in case are both listed, the last
  // one wins.
  for (const auto& [listedType, listedClass] : list->second) {
    if (SameText(listedType, type)) className = listedClass;
  }
  if (className.empty()) {
    throw Error(kFactoryName + operation + " Result Empty Error" + detail);
  }
  return className;
}

std::string TConvertSessionObjectFactory::GetSourceTypeClass(const std::string& sourceType,
                                                             const std::string& role) const {
  return LookUpClass(sourceClasses_, sourceType, role, "GetSourceTypeClass", "SourceType");
}

std::string TConvertSessionObjectFactory::GetDestTypeClass(const std::string& destType,
                                                           const std::string& role) const {
  return LookUpClass(destClasses_, destType, role, "GetDestTypeClass", "DestType");
}

// For example, "OpenTableDlg" becomes "UOpenTableDlg.TOpenTableDlg".
std::string TConvertSessionObjectFactory::QualifiedClassName(const std::string& shortName) {
  return "U" + shortName + ".T" + shortName;
}

std::unique_ptr<TSourceOptions> TConvertSessionObjectFactory::NewSourceOptions(
    const std::string& sourceType) {
  return NewSourceRoleObject<TSourceOptions>(sourceType, "SourceOptions");
}

std::unique_ptr<TSourceSetChoiceOptions> TConvertSessionObjectFactory::NewSourceSetChoiceOptions(
    const std::string& sourceType) {
  return NewSourceRoleObject<TSourceSetChoiceOptions>(sourceType, "SourceSetChoiceOptions");
}

std::unique_ptr<TDestOptions> TConvertSessionObjectFactory::NewDestOptions(
    const std::string& destType) {
  return NewDestRoleObject<TDestOptions>(destType, "DestOptions");
}

std::unique_ptr<TDestSetContainOptions> TConvertSessionObjectFactory::NewDestSetContainOptions(
    const std::string& destType) {
  return NewDestRoleObject<TDestSetContainOptions>(destType, "DestSetContainOptions");
}

// Subclasses fall back on this. Summary depends on whether the item type is exactly Table; Convert
// depends on whether it contains "Set" anywhere, so TableSet gives OutputAllDlg. Any other dialog
// type throws.
std::string TConvertSessionObjectFactory::WizardDialogClass(const std::string& itemType,
                                                            const std::string& dialogType) const {
  if (dialogType == "Summary")
    return itemType == "Table" ? "PreviewSummaryDlg" : "SimpleSummaryDlg";
  if (dialogType == "Convert") {
    return itemType.find("Set") != std::string::npos ? "OutputAllDlg" : "OutputDlg";
  }
  throw Error("Error ItemType/DlgType: " + itemType + "/" + dialogType);
}

// The name comes from the virtual WizardDialogClass, so an unknown pair throws before any object
// is created.
std::unique_ptr<TObject> TConvertSessionObjectFactory::NewWizardDialog(
    const std::string& itemType, const std::string& dialogType) const {
  return TRttiUtil::CreateObject(QualifiedClassName(WizardDialogClass(itemType, dialogType)));
}

void TConvertSessionObjectFactory::RaiseKindError(const std::string& operation,
                                                  const TConvertTypeOptions& typeOptions) {
  throw Error(kFactoryName + operation + " Error ConvertTypeOptions: " + typeOptions.Describe());
}

// The shape decides the class. 1-to-1 uses the source type itself with no set word. N-to-1 and
// N-to-N use the item type of the source set, plus SetTypeNTo1 or SetTypeNToN.
std::unique_ptr<TSourceSetOptions> TConvertSessionObjectFactory::NewSourceSetOptions(
    const TConvertTypeOptions& typeOptions) {
  std::string className, itemType, setTypeWord;
  if (typeOptions.Is1To1()) {
    className = "T1ItemSourceSetOptions";
    itemType = typeOptions.SourceType;
  } else if (typeOptions.IsNTo1() || typeOptions.IsNToN()) {
    className = "TNItemSourceSetOptions";
    itemType = ItemTypeOfSet(typeOptions.SourceType);
    setTypeWord = typeOptions.IsNTo1() ? "SetTypeNTo1" : "SetTypeNToN";
  } else {
    // RaiseKindError always throws, so creation below never sees an empty class name.
    RaiseKindError("NewSourceSetOptions", typeOptions);
  }
  auto options =
      TRttiUtil::CreateObjectAs<TSourceSetOptions>(TRttiUtil::QualifiedNameOf(className));
  options->Init(*this, itemType, setTypeWord);
  return options;
}

// Here N-to-1 goes with 1-to-1, using T1ItemDestSetOptions and the dest type itself; only N-to-N
// uses the item type of the dest set.
std::unique_ptr<TDestSetOptions> TConvertSessionObjectFactory::NewDestSetOptions(
    const TConvertTypeOptions& typeOptions) {
  std::string className, itemType;
  if (typeOptions.Is1To1() || typeOptions.IsNTo1()) {
    className = "T1ItemDestSetOptions";
    itemType = typeOptions.DestType;
  } else if (typeOptions.IsNToN()) {
    className = "TNItemDestSetOptions";
    itemType = ItemTypeOfSet(typeOptions.DestType);
  } else {
    RaiseKindError("NewDestSetOptions", typeOptions);
  }
  auto options = TRttiUtil::CreateObjectAs<TDestSetOptions>(TRttiUtil::QualifiedNameOf(className));
  options->Init(*this, itemType);
  return options;
}

std::unique_ptr<TItemMapOptions> TConvertSessionObjectFactory::NewItemMapOptions(
    const TConvertTypeOptions& typeOptions) {
  std::string className;
  if (typeOptions.Is1To1()) {
    className = "T1To1ItemMapOptions";
  } else if (typeOptions.IsNTo1()) {
    className = "TNTo1ItemMapOptions";
  } else if (typeOptions.IsNToN()) {
    className = "TNToNItemMapOptions";
  } else {
    RaiseKindError("NewItemMapOptions", typeOptions);
  }
  auto options = TRttiUtil::CreateObjectAs<TItemMapOptions>(TRttiUtil::QualifiedNameOf(className));
  options->SetTypeOptions(typeOptions);
  return options;
}

// A convert type with no registered setting gives the session a default-constructed one.
std::unique_ptr<TConvertSession> TConvertSessionObjectFactory::NewSession(
    const TConvertTypeOptions& typeOptions) {
  auto session = std::make_unique<TConvertSession>(*this, typeOptions);
  session->ApplyFileSetting(GetSessionFileSetting(typeOptions.ConvertType));
  return session;
}

std::unique_ptr<TConvertSessionExecutor> TConvertSessionObjectFactory::NewSessionExecutor(
    const std::string& fileName) {
  return std::make_unique<TConvertSessionExecutor>();
}

std::unique_ptr<TConvertOutputer> TConvertSessionObjectFactory::NewLogOutputer(
    const std::string& sessionFile, const std::string& logFile) {
  auto outputer = std::make_unique<TLogConvertOutputer>();
  outputer->SetLogFile(logFile);
  return outputer;
}

TSessionFileSetting TConvertSessionObjectFactory::GetSessionFileSetting(
    const std::string& convertType) const {
  auto found = fileSettings_.find(convertType);
  return found == fileSettings_.end() ? TSessionFileSetting{} : found->second;
}

// The comparison ignores case, unlike IsSessionFile; no match gives an empty result.
std::string TConvertSessionObjectFactory::GetConvertTypeOfExtension(
    const std::string& extension) const {
  for (const auto& [registered, kind] : extensions_) {
    if (SameText(registered, extension)) return kind;
  }
  return "";
}

std::vector<std::string> TConvertSessionObjectFactory::Extensions() const {
  std::vector<std::string> names;
  for (const auto& entry : extensions_) names.push_back(entry.first);
  return names;
}

std::vector<std::string> TConvertSessionObjectFactory::SessionKinds() const {
  std::vector<std::string> kinds;
  for (const auto& entry : extensions_) kinds.push_back(entry.second);
  return kinds;
}

// The comparison is exact, so with ".uld" registered, "x.ULD" is not a session file here, though
// GetConvertTypeOfExtension would map it.
bool TConvertSessionObjectFactory::IsSessionFile(const std::string& fileName) const {
  const std::string extension = ExtensionOf(fileName);
  return std::any_of(extensions_.begin(), extensions_.end(),
                     [&](const auto& entry) { return entry.first == extension; });
}

bool TConvertSessionObjectFactory::IsFileType(const std::string& typeName) {
  static const char* const kFileTypes[] = {"Txt",   "Csv", "Tsv",  "Ini",
                                           "Excel", "Xml", "Json", "Rdf"};
  return std::any_of(std::begin(kFileTypes), std::end(kFileTypes),
                     [&](const char* fileType) { return typeName == fileType; });
}

std::string TConvertSessionObjectFactory::GetItemsWord(const std::string& setType) {
  if (setType == "TableSet") return "tables";
  if (setType == "MongoCollectionSet") return "collections";
  return "files";
}

// The lower-cased file is searched for the first marker in list order that appears. That section's
// types are used only when it names both a source and a dest type; otherwise, or when no marker
// appears, the file's extension decides. For example, a .uld file whose [load] section lacks a
// dest type falls back to TableToTable.
TConvertTypeOptions TConvertSessionObjectFactory::ReadTypeOptionsOfFile(
    const std::string& fileName) const {
  static const std::pair<const char*, const char*> kSections[] = {{"[load]", "Load"},
                                                                  {"[unload]", "Unload"},
                                                                  {"[import]", "Import"},
                                                                  {"[export]", "Export"},
                                                                  {"[convert]", "Convert"}};
  const std::string content = LowerCase(ReadTextFile(fileName));
  for (const auto& [marker, section] : kSections) {
    if (content.find(marker) == std::string::npos) continue;
    TConvertTypeOptions fromFile;
    fromFile.LoadFromFile(fileName, section);
    if (!fromFile.SourceType.empty() && !fromFile.DestType.empty()) return fromFile;
    // Only the first marker found is tried; a later one is never consulted, even if its section
    // would be complete.
    break;
  }
  return TConvertTypeOptions(GetConvertTypeOfExtension(ExtensionOf(fileName)));
}

// The path is checked first so that a missing file gets its own message. The types must then name
// both sides before a session is created and loaded.
std::unique_ptr<TConvertSession> TConvertSessionObjectFactory::NewSessionFromFile(
    const std::string& fileName) {
  if (!std::filesystem::is_regular_file(fileName)) {
    throw Error("Session file \"" + fileName + "\" does not exist");
  }
  TConvertTypeOptions typeOptions = ReadTypeOptionsOfFile(fileName);
  if (typeOptions.SourceType.empty() || typeOptions.DestType.empty()) {
    throw Error("\"" + fileName + "\" is not a session file: it names no session kind");
  }
  auto session = NewSession(typeOptions);
  session->LoadFromFile(fileName);
  return session;
}

}  // namespace ferrox
