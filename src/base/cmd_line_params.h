#pragma once

#include <string>
#include <vector>

namespace ferrox {

/// The process arguments as name=value entries; names found case-insensitively, the first
/// entry winning, values trimmed. Entries without "=" are kept but never read (the command
/// line refuses them before it reads any).
class TCmdLineParams {
 public:
  explicit TCmdLineParams(std::vector<std::string> arguments);
  /// The trimmed value of the first entry named name; empty when absent.
  std::string Value(const std::string& name) const;
  bool Has(const std::string& name) const;
  const std::vector<std::string>& Entries() const { return entries_; }

 private:
  std::vector<std::string> entries_;
};

}  // namespace ferrox
