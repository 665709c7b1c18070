/*
 * Reads and writes the switches for which schema objects travel with a copy and the DEFINER
 * choice, and parses the same values from a comma list and from text. Switches() pairs each
 * session key with a member pointer, so saving, loading and describing walk the four flags from
 * one table in trigger, view, routine, event order. Saving leaves a key alone when it is off and
 * absent; loading reads each missing switch as off and a missing definer as auto.
 */
#include "options/schema_object_options.h"

#include <utility>
#include <vector>

#include "base/my_ini_file.h"
#include "base/text.h"
#include "platform/error.h"

namespace ferrox {
namespace {

constexpr const char* kDefinerKey = "Definer";

/// The session keys of the four switches, in the order objects are created.
std::vector<std::pair<const char*, bool TSchemaObjectOptions::*>> Switches() {
  return {{"CopyTriggers", &TSchemaObjectOptions::Triggers},
          {"CopyViews", &TSchemaObjectOptions::Views},
          {"CopyRoutines", &TSchemaObjectOptions::Routines},
          {"CopyEvents", &TSchemaObjectOptions::Events}};
}

}  // namespace

void TSchemaObjectOptions::SaveToFile(const std::string& fileName, const std::string& section) {
  TIniFile ini(fileName);
  // Off is written only over an earlier on, so a session that never used them stays as it was.
  for (const auto& [key, member] : Switches()) {
    // E.g. Views off with no CopyViews key writes nothing; Views off with CopyViews present writes
    // 0 over it.
    if (this->*member || ini.ValueExists(section, key)) ini.WriteBool(section, key, this->*member);
  }
  // The definer follows the same rule: auto is written only to replace a value already present.
  if (Definer != TDefinerChoice::Auto || ini.ValueExists(section, kDefinerKey)) {
    ini.WriteString(section, kDefinerKey, DefinerName(Definer));
  }
}

void TSchemaObjectOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
  TMyIniFile ini(ExpandFileName(fileName));
  for (const auto& [key, member] : Switches()) this->*member = ini.ReadBool(section, key, false);
  // A blank value is turned into auto by the check below; any other text is trimmed before
  // parsing.
  const std::string definer = Trim(ini.ReadString(section, kDefinerKey, "auto"));
  // ParseDefiner sets Definer only on success, so a bad value leaves the earlier choice in place
  // when the error is raised.
  if (!ParseDefiner(definer.empty() ? "auto" : definer, Definer)) {
    throw Error(std::string(kDefinerKey) + "=" + definer + " in [" + section + "] of " + fileName +
                " must be keep, current or auto");
  }
}

bool TSchemaObjectOptions::IsSame(const TDataConvertModel& other) const {
  const auto& that = SameClass<TSchemaObjectOptions>(other);
  return Views == that.Views && Routines == that.Routines && Triggers == that.Triggers &&
         Events == that.Events && Definer == that.Definer;
}

std::string TSchemaObjectOptions::Describe() const {
  std::string text = "Schema objects:";
  // Gives e.g. "Schema objects: CopyTriggers=0 CopyViews=1 CopyRoutines=0 CopyEvents=0
  // Definer=auto".
  for (const auto& [key, member] : Switches())
    text += std::string(" ") + key + "=" + (this->*member ? "1" : "0");
  return text + " Definer=" + DefinerName(Definer);
}

std::string TSchemaObjectOptions::SetObjectList(const std::string& list) {
  // Results collect in locals, so an unknown name leaves all four members as they were.
  bool views = false, routines = false, triggers = false, events = false;
  std::string unknown;
  for (const std::string& part : SplitText(list, ',')) {
    const std::string name = LowerCase(Trim(part));
    if (name == "views") {
      views = true;
    } else if (name == "routines") {
      routines = true;
    } else if (name == "triggers") {
      triggers = true;
    } else if (name == "events") {
      events = true;
    } else if (!name.empty() && name != "none") {
      // Unknown names keep their own letter case, e.g. "views, Tables" returns "Tables".
      unknown += (unknown.empty() ? "" : ",") + Trim(part);
    }
  }
  if (!unknown.empty()) return unknown;
  Views = views;
  Routines = routines;
  Triggers = triggers;
  Events = events;
  return "";
}

bool TSchemaObjectOptions::ParseDefiner(const std::string& text, TDefinerChoice& choice) {
  // DefinerName yields lower-case names, so lower-casing the input makes the match case-blind.
  const std::string name = LowerCase(Trim(text));
  for (TDefinerChoice each :
       {TDefinerChoice::Auto, TDefinerChoice::Keep, TDefinerChoice::Current}) {
    if (name == DefinerName(each)) {
      choice = each;
      return true;
    }
  }
  return false;
}

std::string TSchemaObjectOptions::DefinerName(TDefinerChoice choice) {
  switch (choice) {
    case TDefinerChoice::Keep:
      return "keep";
    case TDefinerChoice::Current:
      return "current";
    case TDefinerChoice::Auto:
      // Auto falls through to the shared return, which also answers for any value outside the
      // three enumerators.
      break;
  }
  return "auto";
}

}  // namespace ferrox
