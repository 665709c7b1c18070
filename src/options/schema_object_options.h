#pragma once

#include <string>

#include "options/data_convert_model.h"

namespace ferrox {

/// Whose name a copied view, routine, trigger or event runs under on the target.
enum class TDefinerChoice {
  /// The source's definer where the target takes it (the account exists and the user may name
  /// it), else the target's current user; each fallback is logged.
  Auto,
  /// The source's DEFINER clause as it stands; an object the target refuses with it fails.
  Keep,
  /// No DEFINER clause: the target's current user (SQL SECURITY is kept).
  Current,
};

/// The schema objects that travel with a many-to-many copy into a target schema (each off by
/// default) and the DEFINER choice. Written to the session only when set, so older files read
/// and write as before.
class TSchemaObjectOptions : public TDataConvertModel {
 public:
  bool Views = false;
  /// Procedures and functions.
  bool Routines = false;
  bool Triggers = false;
  bool Events = false;
  TDefinerChoice Definer = TDefinerChoice::Auto;

  bool Any() const { return Views || Routines || Triggers || Events; }

  void SaveToFile(const std::string& fileName, const std::string& section) override;
  /// Raises an error naming the file, section and value when "Definer" is not auto, keep or
  /// current.
  void LoadFromFile(const std::string& fileName, const std::string& section) override;
  bool IsSame(const TDataConvertModel& other) const override;
  std::string Describe() const override;

  /// Sets the four switches from a comma-separated list of views, routines, triggers and
  /// events ("none" or an empty list: all off); returns the names it does not know, comma
  /// separated, and changes nothing then.
  std::string SetObjectList(const std::string& list);
  /// "auto", "keep" or "current" (any case); false for any other text.
  static bool ParseDefiner(const std::string& text, TDefinerChoice& choice);
  static std::string DefinerName(TDefinerChoice choice);
};

}  // namespace ferrox
