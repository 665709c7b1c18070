#pragma once

#include <memory>
#include <string>
#include <vector>

namespace ferrox {

class TMruList;
class TSettingsStore;

/// The SQL files opened or saved lately, newest first, kept under
/// "Software\Quelvane\MysqlFerrox\SqlFileList".
class TSqlMruList {
 public:
  TSqlMruList();
  ~TSqlMruList();
  static const char* KeyPath() { return "Software\\Quelvane\\MysqlFerrox\\SqlFileList"; }
  void AddFile(const std::string& fileName);
  std::vector<std::string> Files() const;

 private:
  std::unique_ptr<TSettingsStore> store_;
  std::unique_ptr<TMruList> list_;
};

}  // namespace ferrox
