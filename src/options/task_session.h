#pragma once

#include <memory>
#include <string>
#include <vector>

#include "base/rtti_util.h"
#include "options/convert_type_options.h"

namespace ferrox {

class TDataConvertModel;
class TMruList;
class TSettingsStore;

/// Base of every session: its option objects saved to and loaded from one section of a
/// session file, the kind's recent-file list, and the session's file name.
class TTaskSession : public TObject {
 public:
  TTaskSession();
  ~TTaskSession() override;

  /// Recent-list key, filter, default extension and section name of the session's kind.
  void ApplyFileSetting(const TSessionFileSetting& setting);

  /// Keeps a ".bak" of an existing file, puts the file first in the recent list, then writes
  /// every option object in order.
  virtual void SaveToFile(const std::string& fileName);
  /// Reads every option object in order (each followed by its AfterLoad).
  virtual void LoadFromFile(const std::string& fileName);
  /// Writes the option objects only: no backup, no recent-list entry.
  void SaveModelsToFile(const std::string& fileName);

  bool IsSame(const TTaskSession& other) const;
  /// True when the file on disk differs from the session (always true without a file).
  bool IsChanged();
  /// A session with no file name and nothing chosen yet.
  virtual bool IsBlank() const = 0;
  virtual std::unique_ptr<TTaskSession> NewEmpty() const = 0;
  virtual std::string DescribeSession() const;
  virtual std::string Description() const = 0;

  /// The option objects in saving order.
  virtual std::vector<TDataConvertModel*> Models() const = 0;

  const std::string& SessionFileName() const { return sessionFileName_; }
  const std::string& SectionName() const { return sectionName_; }
  const std::string& Filter() const { return filter_; }
  const std::string& DefaultExt() const { return defaultExt_; }
  /// The recent session files of this kind, newest first.
  std::vector<std::string> RecentFiles() const;

 protected:
  /// Hook after the option objects were read.
  virtual void AfterLoadFromFile(const std::string& fileName) {}
  std::string EffectiveSection() const;
  void AddToRecentList(const std::string& fileName);

  std::string sessionFileName_;
  std::string sectionName_;
  std::string filter_;
  std::string defaultExt_;
  std::unique_ptr<TSettingsStore> settings_;
  std::unique_ptr<TMruList> recentList_;
};

/// Registry key under which the program keeps its per-user settings.
inline constexpr const char* kProductRegistryKey = "Software\\Quelvane\\MysqlFerrox";

}  // namespace ferrox
