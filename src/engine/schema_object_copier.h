#pragma once

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "db/db_dictionary.h"
#include "options/schema_object_options.h"

namespace ferrox {

class TConnection;
class TConvertSession;

/// What one statement did on the target.
struct TObjectRunResult {
  std::string Error;
  unsigned Code = 0;
  /// The server's note that the definer does not exist (the object was made all the same).
  std::string MissingDefiner;
};

/// Where a many-to-many copy's schema objects come from and go to.
struct TSchemaObjectSides {
  TDBDictionary* Source = nullptr;
  TDBDictionary* Target = nullptr;
  TConnection* TargetConnection = nullptr;
  std::string SourceSchema;
  std::string TargetSchema;
  /// "Replace" drops target objects of the same names; any other load type leaves them alone.
  bool Replace = false;
};

/// Copies the views, routines, triggers and events of a source schema into the target schema of
/// a many-to-many copy, each from the server's own SHOW CREATE statement with qualifiers of the
/// source schema moved to the target schema. Prepare runs before any table is written (Replace
/// drops the target's objects of the same names then, so no old trigger fires during the copy);
/// CreateAll runs after the last table's rows: triggers, then views in dependency order, then
/// routines and events. An object that cannot be created is reported with the server's reason
/// and counted; the others are still tried.
class TSchemaObjectCopier {
 public:
  using TSay = std::function<void(const std::string&)>;

  TSchemaObjectCopier(const TSchemaObjectOptions& options, TSchemaObjectSides sides, TSay say);

  /// The tables of the set: source name -> target name. Triggers follow their table; views
  /// chosen as items are copied as tables and not again as views.
  void SetTables(std::map<std::string, std::string> tables) { tables_ = std::move(tables); }
  /// Reads the source's objects and their statements; with Replace drops the target's objects
  /// of the same names, dependents first.
  void Prepare();
  void CreateAll();

  int CreatedCount() const { return created_; }
  int FailedCount() const { return static_cast<int>(failures_.size()); }
  int LeftAloneCount() const { return leftAlone_; }

 private:
  struct TPending {
    TSchemaObject Object;
    TObjectDefinition Definition;
    std::string LastError;
  };

  void ReadObjects();
  void ReadDefinition(const TSchemaObject& object, std::vector<TPending>& into);
  std::vector<TSchemaObject> ViewsInOrder();
  void DropExisting();
  std::set<std::string> ExistingInTarget(const std::string& kind);
  /// Creates the objects one after another; those that fail stay in the list.
  int CreateRound(std::vector<TPending>& objects, bool reportFailures);
  /// Runs the object's statement; the server's reason when it fails, empty when it is made.
  std::string Create(TPending& pending);
  /// Runs a statement under the object's sql_mode and time zone: the server's message and
  /// error number when it fails, its note when the definer does not exist.
  TObjectRunResult Run(const std::string& statement, const TPending& pending);
  std::string DropStatement(const TSchemaObject& object) const;
  std::string Label(const TSchemaObject& object) const;
  void Fail(const TSchemaObject& object, const std::string& reason);
  void SaySummary();

  TSchemaObjectOptions options_;
  TSchemaObjectSides sides_;
  TSay say_;
  std::map<std::string, std::string> tables_;
  std::vector<TPending> triggers_;
  std::vector<TPending> views_;
  std::vector<TPending> routines_;
  std::vector<TPending> events_;
  int created_ = 0;
  int leftAlone_ = 0;
  std::vector<std::string> failures_;
};

/// The copier a session needs: one for a many-to-many session into a schema that asks for any
/// schema object, none otherwise.
std::unique_ptr<TSchemaObjectCopier> NewSchemaObjectCopier(TConvertSession& session,
                                                           TSchemaObjectCopier::TSay say);

}  // namespace ferrox
