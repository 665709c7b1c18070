/*
 * Copies views, triggers, stored routines and events from a source schema into a target schema.
 * NewSchemaObjectCopier builds the copier from the session's options, or returns none when no
 * objects are wanted or both sides name the same schema on one server, and maps each included
 * source table to its target name. Prepare reads each object's definition from the source, then
 * either drops same-named target objects (Replace) or takes objects already in the target out of
 * the lists. CreateAll then runs each statement under USE of the target schema, with schema
 * qualifiers rewritten and the DEFINER kept or removed as the options say, and ends with a
 * summary. SetTables must come before Prepare, which reads tables_, and Prepare before CreateAll.
 */
#include "engine/schema_object_copier.h"

#include <algorithm>

#include "base/global_store.h"
#include "base/text.h"
#include "dac/connection.h"
#include "db/db_helper.h"
#include "db/scoped_sql_mode.h"
#include "db/sql_object_text.h"
#include "engine/convert_session.h"
#include "logon/db_object_factory.h"
#include "options/item_map_item.h"
#include "options/n_item_set_options.h"
#include "options/nton_item_map_options.h"
#include "options/schema_choice_options.h"
#include "options/schema_contain_options.h"
#include "options/table_options.h"

namespace ferrox {
namespace {

/// The server refused the DEFINER clause: the account is unknown (1449) or naming another
/// account needs a privilege the user lacks (1227, SUPER or SET USER).
constexpr unsigned kNoSuchUser = 1449;
constexpr unsigned kSpecificAccessDenied = 1227;

/// The kind and name that identify an object: routine and event names are compared without
/// regard to case, as the server does; a procedure and a function may share a name.
std::string NameKey(const TSchemaObject& object) {
  // A procedure named GetTotal keys as "PROCEDURE gettotal" and matches a target getTotal; views
  // and triggers keep their case, and the kind in front keeps a procedure and a function apart.
  const bool folded = object.Kind != "VIEW" && object.Kind != "TRIGGER";
  return object.Kind + " " + (folded ? LowerCase(object.Name) : object.Name);
}

/// USE of the target schema while objects are created, the session's own schema afterwards.
class TScopedSchema {
 public:
  TScopedSchema(TConnection& connection, const std::string& schema) : connection_(connection) {
    // The current schema is saved before the USE; an empty answer means nothing is restored
    // afterwards.
    saved_ = connection_.QueryScalar("select database()");
    connection_.ExecSQL("USE " + QuoteSqlName(schema));
  }
  ~TScopedSchema() {
    // Restoring happens only when a schema was saved and the connection is still up; a destructor
    // must not throw, so errors are dropped.
    try {
      if (!saved_.empty() && connection_.Connected())
        connection_.ExecSQL("USE " + QuoteSqlName(saved_));
    } catch (const std::exception&) {
      // The next statement of a lost session reports it.
    }
  }
  TScopedSchema(const TScopedSchema&) = delete;
  TScopedSchema& operator=(const TScopedSchema&) = delete;

 private:
  TConnection& connection_;
  std::string saved_;
};

}  // namespace

TSchemaObjectCopier::TSchemaObjectCopier(const TSchemaObjectOptions& options,
                                         TSchemaObjectSides sides, TSay say)
    : options_(options), sides_(std::move(sides)), say_(std::move(say)) {}

std::string TSchemaObjectCopier::Label(const TSchemaObject& object) const {
  // For a trigger the label names its table too, such as a trigger t1 in the target schema on
  // table orders.
  std::string label =
      LowerCase(object.Kind) + " " + QualifiedSqlName(sides_.TargetSchema, object.Name);
  if (!object.Table.empty()) label += " on " + QuoteSqlName(object.Table);
  return label;
}

void TSchemaObjectCopier::Fail(const TSchemaObject& object, const std::string& reason) {
  // failures_ keeps the labels for SaySummary's list.
  failures_.push_back(Label(object));
  say_("Failed: " + Label(object) + " was not created: " + reason);
}

void TSchemaObjectCopier::Prepare() {
  say_(options_.Describe() + "; " + (sides_.Replace ? "Replace" : "existing objects are kept"));
  ReadObjects();
  // Replace keeps every object read and drops its namesakes in the target; otherwise objects that
  // exist there are taken out and counted as left alone.
  if (sides_.Replace) {
    DropExisting();
    return;
  }
  // Each list holds one kind, save routines_, which may mix procedures and functions;
  // ExistingInTarget reads all routines for either.
  for (auto* list : {&triggers_, &views_, &routines_, &events_}) {
    if (list->empty()) continue;
    const std::set<std::string> existing = ExistingInTarget(list->front().Object.Kind);
    std::erase_if(*list, [&](const TPending& pending) {
      if (existing.count(NameKey(pending.Object)) == 0) return false;
      ++leftAlone_;
      say_("Append: " + Label(pending.Object) + " exists in the target and is left alone.");
      return true;
    });
  }
}

void TSchemaObjectCopier::ReadObjects() {
  if (options_.Triggers) {
    for (const TSchemaObject& trigger : sides_.Source->GetTriggers(sides_.SourceSchema)) {
      // tables_ maps a source table name to the name it is copied as.
      const auto table = tables_.find(trigger.Table);
      if (table == tables_.end()) {
        say_("Trigger " + QuoteSqlName(trigger.Name) + " on " + QuoteSqlName(trigger.Table) +
             " is not copied: its table is not in the set.");
      } else if (table->second != trigger.Table) {
        say_("Trigger " + QuoteSqlName(trigger.Name) + " is not copied: its table " +
             QuoteSqlName(trigger.Table) + " is copied as " + QuoteSqlName(table->second) +
             " and the trigger's statement names the source table.");
      } else {
        ReadDefinition(trigger, triggers_);
      }
    }
  }
  if (options_.Views) {
    for (const TSchemaObject& view : ViewsInOrder()) {
      // A view that is copied as a table is not also created as a view.
      if (tables_.count(view.Name) > 0) {
        say_("View " + QuoteSqlName(view.Name) +
             " is one of the set's tables: its rows are copied into a table, not the view.");
        continue;
      }
      ReadDefinition(view, views_);
    }
  }
  if (options_.Routines) {
    for (const TSchemaObject& routine : sides_.Source->GetRoutines(sides_.SourceSchema)) {
      ReadDefinition(routine, routines_);
    }
  }
  if (options_.Events) {
    for (const TSchemaObject& event : sides_.Source->GetEvents(sides_.SourceSchema)) {
      ReadDefinition(event, events_);
    }
  }
}

void TSchemaObjectCopier::ReadDefinition(const TSchemaObject& object, std::vector<TPending>& into) {
  try {
    into.push_back({object, sides_.Source->GetObjectDefinition(sides_.SourceSchema, object), ""});
  } catch (const std::exception& error) {
    // An object whose definition cannot be read is counted as failed and never reaches a list.
    Fail(object, error.what());
  }
}

std::vector<TSchemaObject> TSchemaObjectCopier::ViewsInOrder() {
  // Views are sorted by name first, so the order is the same on every run.
  std::vector<std::string> names = sides_.Source->GetViewNames(sides_.SourceSchema);
  std::sort(names.begin(), names.end());
  const auto links = sides_.Source->GetViewDependencies(sides_.SourceSchema);
  // A view after every view it reads; without dependencies from the server the names stay in
  // order and the creation tries again in rounds.
  std::vector<TSchemaObject> ordered;
  std::set<std::string> placed;
  // Each pass places at least one view, or the fallback below places every view left, so the loop
  // ends.
  while (ordered.size() < names.size()) {
    bool progress = false;
    for (const std::string& name : names) {
      if (placed.count(name) > 0) continue;
      const bool ready = std::none_of(links.begin(), links.end(), [&](const auto& link) {
        // A link is a view and a view it reads; links to itself or to names outside the list are
        // ignored. With views a and b and a reading b, the first pass places b, the next a.
        return link.first == name && link.second != name && placed.count(link.second) == 0 &&
               std::find(names.begin(), names.end(), link.second) != names.end();
      });
      if (!ready) continue;
      ordered.push_back({"VIEW", name, ""});
      placed.insert(name);
      progress = true;
    }
    if (progress) continue;
    // No view was ready, as in a cycle: the rest go in name order and CreateAll's rounds sort them
    // out.
    for (const std::string& name : names) {
      if (placed.insert(name).second) ordered.push_back({"VIEW", name, ""});
    }
  }
  return ordered;
}

std::set<std::string> TSchemaObjectCopier::ExistingInTarget(const std::string& kind) {
  std::vector<TSchemaObject> objects;
  // The kind names which dictionary list to read; any kind other than VIEW, TRIGGER or EVENT reads
  // the routines.
  if (kind == "VIEW") {
    for (const std::string& name : sides_.Target->GetViewNames(sides_.TargetSchema)) {
      objects.push_back({kind, name, ""});
    }
  } else if (kind == "TRIGGER") {
    objects = sides_.Target->GetTriggers(sides_.TargetSchema);
  } else if (kind == "EVENT") {
    objects = sides_.Target->GetEvents(sides_.TargetSchema);
  } else {
    objects = sides_.Target->GetRoutines(sides_.TargetSchema);
  }
  std::set<std::string> names;
  for (const TSchemaObject& object : objects) names.insert(NameKey(object));
  return names;
}

std::string TSchemaObjectCopier::DropStatement(const TSchemaObject& object) const {
  // The name is qualified with the target schema, so the drop does not depend on the session's
  // schema, and IF EXISTS lets an absent object pass.
  return "DROP " + object.Kind + " IF EXISTS " + QuoteSqlName(sides_.TargetSchema) + "." +
         QuoteSqlName(object.Name);
}

void TSchemaObjectCopier::DropExisting() {
  // Dependents first: events and routines may use views, views may read views, and triggers
  // go before any row is written so that none fires during the copy.
  std::vector<const TPending*> order;
  for (auto* list : {&events_, &routines_}) {
    for (const TPending& pending : *list) order.push_back(&pending);
  }
  // ViewsInOrder puts read views before their readers, so the reverse order drops readers first.
  for (auto view = views_.rbegin(); view != views_.rend(); ++view) order.push_back(&*view);
  for (const TPending& pending : triggers_) order.push_back(&pending);
  // A failed drop is reported and the rest go on; creating that object may then fail.
  for (const TPending* pending : order) {
    try {
      sides_.TargetConnection->ExecSQL(DropStatement(pending->Object));
    } catch (const std::exception& error) {
      say_("Replace: " + Label(pending->Object) + " could not be dropped: " + error.what());
    }
  }
  if (!order.empty()) {
    // The count is of statements tried, failed ones included.
    say_("Replace: target objects of the same names dropped (" + std::to_string(order.size()) +
         " statements), dependents first.");
  }
}

void TSchemaObjectCopier::CreateAll() {
  const std::size_t total = triggers_.size() + views_.size() + routines_.size() + events_.size();
  if (total > 0) {
    // USE of the target ends with this block, before the summary.
    TScopedSchema schema(*sides_.TargetConnection, sides_.TargetSchema);
    // Triggers, routines and events get one try each, and a failure is final.
    CreateRound(triggers_, true);
    // A view over another view waits for it: rounds go on while any view is made.
    while (!views_.empty() && CreateRound(views_, false) > 0) {
    }
    CreateRound(routines_, true);
    CreateRound(events_, true);
    // A view that calls a stored function gets a last try after the routines.
    if (!views_.empty()) CreateRound(views_, false);
    // Views still not created fail with the error of their last try.
    for (const TPending& view : views_) Fail(view.Object, view.LastError);
    views_.clear();
  }
  SaySummary();
}

// Returns how many were created; without reportFailures each failed object stays in the list with
// its LastError for another round.
int TSchemaObjectCopier::CreateRound(std::vector<TPending>& objects, bool reportFailures) {
  int made = 0;
  std::vector<TPending> left;
  for (TPending& pending : objects) {
    const std::string error = Create(pending);
    if (error.empty()) {
      ++made;
      ++created_;
    } else if (reportFailures) {
      Fail(pending.Object, error);
    } else {
      pending.LastError = error;
      left.push_back(std::move(pending));
    }
  }
  // The list keeps only what is left to try; created and reported objects leave it.
  objects = std::move(left);
  return made;
}

std::string TSchemaObjectCopier::Create(TPending& pending) {
  // The statement's own sql_mode decides how it is read, so the rewriting and the definer search
  // read quotes and names as the server did.
  const TSqlLexMode lex = TSqlLexMode::OfSqlMode(pending.Definition.SqlMode);
  const TSchemaRewrite rewrite = RewriteSchemaQualifier(
      pending.Definition.Statement, sides_.SourceSchema, sides_.TargetSchema, lex);
  const TDefinerClause definer = FindDefinerClause(rewrite.Sql, lex);
  // The definer is kept when the statement has one and the option is not Current.
  const bool keeps = definer.Found && options_.Definer != TDefinerChoice::Current;
  std::string note;
  if (rewrite.Count > 0) {
    note = "; " + std::to_string(rewrite.Count) + " names qualified with " +
           QuoteSqlName(sides_.SourceSchema) + " now name " + QuoteSqlName(sides_.TargetSchema);
  }
  TObjectRunResult result = Run(keeps ? rewrite.Sql : WithoutDefiner(rewrite.Sql, lex), pending);
  if (result.Error.empty() && result.MissingDefiner.empty()) {
    say_("Created " + Label(pending.Object) +
         (keeps ? " with definer " + definer.Account : " with the current user as definer") + note +
         ".");
    return "";
  }
  // A definer that does not exist shows only as a warning on a statement that succeeded; the
  // object is dropped and this becomes an error with code 1449, so the Auto retry below can apply.
  if (!result.MissingDefiner.empty()) {
    // An object whose definer does not exist fails every use: it is not left behind.
    result.Error = result.MissingDefiner;
    result.Code = kNoSuchUser;
    try {
      sides_.TargetConnection->ExecSQL(DropStatement(pending.Object));
    } catch (const std::exception& error) {
      result.Error += " (and it could not be dropped again: " + std::string(error.what()) + ")";
    }
  }
  const bool definerRefused = result.Code == kNoSuchUser || result.Code == kSpecificAccessDenied;
  // A second try happens only when the definer was kept, the choice is Auto and the server refused
  // the definer; any other failure is returned as it is.
  if (!keeps || options_.Definer != TDefinerChoice::Auto || !definerRefused) return result.Error;
  // The retry runs without the DEFINER clause, so the current user becomes the definer.
  const TObjectRunResult second = Run(WithoutDefiner(rewrite.Sql, lex), pending);
  if (!second.Error.empty()) return second.Error;
  say_("Created " + Label(pending.Object) +
       " with the current user as definer: the target refused the definer " + definer.Account +
       " (" + result.Error + ")" + note + ".");
  return "";
}

TObjectRunResult TSchemaObjectCopier::Run(const std::string& statement, const TPending& pending) {
  TConnection& connection = *sides_.TargetConnection;
  TObjectRunResult result;
  try {
    // Routines, triggers and events are read back under the sql_mode they were made with; an
    // event keeps its time zone.
    std::unique_ptr<TScopedSqlMode> mode;
    // TScopedSqlMode holds the object's sql_mode for this block; the time zone is saved and set
    // back by hand.
    if (!pending.Definition.SqlMode.empty()) {
      mode = std::make_unique<TScopedSqlMode>(&connection, pending.Definition.SqlMode);
    }
    std::string savedZone;
    if (!pending.Definition.TimeZone.empty()) {
      savedZone = connection.QueryScalar("select @@session.time_zone");
      connection.ExecSQL("set session time_zone = '" +
                         connection.EscapeString(pending.Definition.TimeZone) + "'");
    }
    // The statement's own error is caught here, so the time zone is set back even when it fails;
    // failures in setting up reach the outer catch.
    try {
      if (connection.ExecSQL(statement).WarningCount > 0) {
        // Up to 20 warnings are read, and the last one with code 1449 gives the message.
        for (const TServerWarning& warning : connection.ShowWarnings(20)) {
          if (warning.Code == kNoSuchUser) result.MissingDefiner = warning.Message;
        }
      }
    } catch (const EDatabaseError& failure) {
      result.Error = failure.what();
      result.Code = failure.ErrorCode();
    }
    // When the saved zone came back empty it is not set again.
    if (!savedZone.empty()) {
      connection.ExecSQL("set session time_zone = '" + connection.EscapeString(savedZone) + "'");
    }
  } catch (const EDatabaseError& failure) {
    result.Error = failure.what();
    result.Code = failure.ErrorCode();
  }
  return result;
}

void TSchemaObjectCopier::SaySummary() {
  say_("Schema objects: " + std::to_string(created_) + " created, " +
       std::to_string(failures_.size()) + " failed, " + std::to_string(leftAlone_) + " left alone");
  if (failures_.empty()) return;
  say_("Schema objects not created:");
  for (const std::string& label : failures_) say_(label);
}

std::unique_ptr<TSchemaObjectCopier> NewSchemaObjectCopier(TConvertSession& session,
                                                           TSchemaObjectCopier::TSay say) {
  // No copier unless the destination is an N-item set with a schema container that wants objects,
  // the source chooses a schema, the map is N-to-N and both object factories exist.
  auto* destSet = dynamic_cast<TNItemDestSetOptions*>(&session.DestSetOptions());
  auto* container = destSet ? dynamic_cast<TSchemaContainOptions*>(&destSet->Container()) : nullptr;
  if (!container || !container->Objects().Any()) return nullptr;
  auto* sourceSet = dynamic_cast<TNItemSourceSetOptions*>(&session.SourceSetOptions());
  auto* choice = sourceSet ? dynamic_cast<TSchemaChoiceOptions*>(&sourceSet->Choice()) : nullptr;
  auto* map = dynamic_cast<TNToNItemMapOptions*>(&session.ItemMapOptions());
  TDBObjectFactory* source = GlobalStore().SourceDBObjectFactory;
  TDBObjectFactory* target = GlobalStore().DestDBObjectFactory;
  if (!choice || !map || !source || !target) return nullptr;
  TSchemaObjectSides sides;
  sides.Source = &source->GetDictionary();
  sides.Target = &target->GetDictionary();
  sides.TargetConnection = &target->GetConnection();
  sides.SourceSchema = source->GetConnection().SchemaOrCurrent(choice->SchemaOptions().Schema);
  sides.TargetSchema = target->GetConnection().SchemaOrCurrent(container->Schema());
  // The load type is compared trimmed and without regard to case.
  sides.Replace = SameText(Trim(container->LoadType()), "Replace");
  // On one server, a target schema equal to the source would recreate each object onto itself.
  if (sides.SourceSchema == sides.TargetSchema &&
      source->GetConnection().SameServerAs(target->GetConnection())) {
    say("The target schema is the source schema: no view, routine, trigger or event is copied.");
    return nullptr;
  }
  std::map<std::string, std::string> tables;
  for (const TItemMapItem& item : map->Items) {
    if (!item.Include) continue;
    // An empty destination or kToBeCreated keeps the source name; a source orders copied as
    // orders_copy maps to orders_copy, so triggers on orders are skipped.
    const bool named = !(SameText(item.DestItem, kToBeCreated) || Trim(item.DestItem).empty());
    tables[item.SourceItem] = named ? item.DestItem : item.SourceItem;
  }
  auto copier = std::make_unique<TSchemaObjectCopier>(container->Objects(), sides, std::move(say));
  // The table map goes in before the caller runs Prepare, which needs it.
  copier->SetTables(std::move(tables));
  return copier;
}

}  // namespace ferrox
