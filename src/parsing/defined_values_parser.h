#pragma once

#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ferrox {

/// Substitutes the values a script defines for itself. A line whose text begins with "DEFINE"
/// names values ("DEFINE tbl=orders", blanks round "=" allowed, double quotes group blanks into
/// a value); every "&&name" whose name is defined is replaced by the value. Single-ampersand
/// macros ("&name") are left for the user to answer (see FindMacros).
class TDefinedValuesParser {
 public:
  /// The definitions, in the order they were written (a later one of a name wins).
  using TDefines = std::vector<std::pair<std::string, std::string>>;

  /// Collects the definitions of the text and returns the text to run: the DEFINE lines left
  /// out (the server would refuse them) and every "&&name" of a defined name replaced.
  std::string Apply(std::string_view sql);

  /// The definitions of the last Apply.
  const TDefines& Defines() const { return defines_; }

  /// The names of the single-ampersand macros ("&name") outside quotes and comments, each once,
  /// in order of first appearance. "&&" and an ampersand without a name right after it are no
  /// macros (MySQL's "a && b", "a & b").
  static std::vector<std::string> FindMacros(std::string_view sql);

  /// The text with every macro FindMacros finds replaced by its value (a name without a value
  /// is left as it stands).
  static std::string ApplyMacros(std::string_view sql,
                                 const std::map<std::string, std::string>& values);

 private:
  void CollectDefines(std::string_view line);
  const std::string* FindDefine(const std::string& name) const;

  TDefines defines_;
};

}  // namespace ferrox
