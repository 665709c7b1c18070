/*
 * Fills the framework's session factory with this product's registrations: four file extensions,
 * each mapped to a convert type; a file setting for each of those types; and role tables that
 * give, for each item type and role, the short class name the base later looks up. The constructor
 * runs the base's Initialize, which calls the Register overrides in a fixed order. Wizard dialog
 * names not matched here fall through to the base class.
 */
#include "app/db_ferrox_session_object_factory.h"

namespace ferrox {
namespace {

struct RoleEntry {
  const char* type;
  const char* role;
  const char* className;
};

// The same class can serve several types: SourceOptions names TableSourceOptions for both
// Table_Origin and Table. AddClass keeps one class per type and role, so a later row for the same
// pair would replace an earlier one.
constexpr RoleEntry kSourceRoles[] = {
    {"Table_Origin", "SourceUIPackage", "TableSourceUIPackage"},
    {"Table_Origin", "SourceOptions", "TableSourceOptions"},
    {"Table_Origin", "SourceController", "TableSourceController"},
    {"Query_Origin", "SourceUIPackage", "QuerySourceUIPackage"},
    {"Query_Origin", "SourceOptions", "QuerySourceOptions"},
    {"Query_Origin", "SourceController", "QuerySourceController"},
    {"Table", "SourceUIPackage", "ShowDataSourceUIPackage"},
    {"Table", "SourceOptions", "TableSourceOptions"},
    {"Table", "SourceController", "ShowDataSourceController"},
    {"Query", "SourceUIPackage", "ShowDataSourceUIPackage"},
    {"Query", "SourceOptions", "QuerySourceOptions"},
    {"Query", "SourceController", "ShowDataSourceController"},
    {"Table", "SourceSetChoiceUIPackage", "SchemaChoiceUIPackage"},
    {"Table", "SourceSetChoiceOptions", "SchemaChoiceOptions"},
    {"Table", "SourceSetChoiceController", "SchemaChoiceController"},
};

// Target roles are registered only for Table, so GetDestTypeClass for any other type throws.
constexpr RoleEntry kDestRoles[] = {
    {"Table", "DestUIPackage", "TableDestUIPackage"},
    {"Table", "DestOptions", "TableDestOptions"},
    {"Table", "DestController", "TableDestController"},
    {"Table", "DestSetContainUIPackage", "SchemaContainUIPackage"},
    {"Table", "DestSetContainOptions", "SchemaContainOptions"},
    {"Table", "DestSetContainController", "SchemaContainController"},
};

}  // namespace

// Because Initialize runs in this constructor, the virtual Register hooks reach this class's
// overrides.
TDBFerroxSessionObjectFactory::TDBFerroxSessionObjectFactory() { Initialize(); }

void TDBFerroxSessionObjectFactory::RegisterSessionKinds() {
  AddSessionKind(".uld", "TableToTable");
  AddSessionKind(".ulq", "QueryToTable");
  AddSessionKind(".ula", "TableSetToTableSet");
  AddSessionKind(".uls", "TableSetToTable");
}

// NewSession applies the setting of a session's convert type; a type with no entry gets a
// default-constructed setting.
void TDBFerroxSessionObjectFactory::RegisterSessionFileSettings() {
  AddSessionFileSetting("TableToTable",
                        {"TableSessions", "Import From Table Session(*.uld)|*.uld", "uld", "Load"});
  AddSessionFileSetting("QueryToTable",
                        {"QuerySessions", "Import From Query Session(*.ulq)|*.ulq", "ulq", "Load"});
  AddSessionFileSetting("TableSetToTableSet",
                        {"AllSessions", "Batch Tables Import Session(*.ula)|*.ula", "ula", "Load"});
  AddSessionFileSetting("TableSetToTable",
                        {"SimilarTablesSessions",
                         "Similar Tables To 1 Table Import Session(*.uls)|*.uls", "uls", "Load"});
}

// These pairs are checked before the base's. For example, ("Table", "Source") gives OpenTableDlg,
// while ("Table", "Summary") falls through and gives PreviewSummaryDlg; a pair neither side knows
// makes the base throw.
std::string TDBFerroxSessionObjectFactory::WizardDialogClass(const std::string& itemType,
                                                             const std::string& dialogType) const {
  if (dialogType == "Source" && itemType == "Table") return "OpenTableDlg";
  if (dialogType == "Source" && itemType == "Query") return "OpenQueryDlg";
  if (dialogType == "SourceSet" && itemType == "TableSet") return "SelectSourceDBSchemaDlg";
  if (dialogType == "Dest" && itemType == "Table") return "SetTableDlg";
  if (dialogType == "DestSet" && itemType == "TableSet") return "SelectDestDBSchemaDlg";
  return TConvertSessionObjectFactory::WizardDialogClass(itemType, dialogType);
}

// The option classes themselves are registered with the class registry by their own
// subsystems at start; the window registers its pages, packages and controllers.
void TDBFerroxSessionObjectFactory::RegisterClasses() {
  for (const auto& entry : kSourceRoles) AddSourceClass(entry.type, entry.role, entry.className);
  for (const auto& entry : kDestRoles) AddDestClass(entry.type, entry.role, entry.className);
}

}  // namespace ferrox
