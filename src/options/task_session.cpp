/*
 * Keeps one session's file state: the section, filter and default extension of its kind, its
 * recent-file list, and the file it was last saved to or loaded from. Saving keeps a backup,
 * records the file in the recent list and has each option object from Models write itself into the
 * effective section. Loading reverses this and then runs the AfterLoadFromFile hook. IsChanged
 * rereads the file to compare.
 */
#include "options/task_session.h"

#include <filesystem>

#include "log/log.h"
#include "options/data_convert_model.h"
#include "platform/error.h"
#include "platform/mru_list.h"
#include "platform/settings_store.h"

namespace ferrox {

TTaskSession::TTaskSession() : settings_(std::make_unique<TSettingsStore>()) {}

TTaskSession::~TTaskSession() = default;

void TTaskSession::ApplyFileSetting(const TSessionFileSetting& setting) {
  filter_ = setting.Filter;
  defaultExt_ = setting.DefaultExt;
  sectionName_ = setting.SectionName;
  // Reset first, so a setting without a key leaves no list from an earlier kind.
  recentList_.reset();
  if (!setting.RegistryKey.empty()) {
    recentList_ = std::make_unique<TMruList>(
        *settings_, std::string(kProductRegistryKey) + "\\" + setting.RegistryKey);
  }
}

std::string TTaskSession::EffectiveSection() const {
  // Without a section name, every option object reads and writes the "Convert" section.
  return sectionName_.empty() ? std::string("Convert") : sectionName_;
}

void TTaskSession::AddToRecentList(const std::string& fileName) {
  if (!recentList_) return;
  // The list is a convenience: a settings store that cannot be written must not stop a load
  // or a save.
  try {
    recentList_->Add(fileName);
  } catch (const std::exception& error) {
    GetLogger("Global").Log(TLogLevel::Warn, "Cannot add \"" + fileName +
                                                 "\" to the recent files list: " + error.what());
  }
}

std::vector<std::string> TTaskSession::RecentFiles() const {
  return recentList_ ? recentList_->Items() : std::vector<std::string>();
}

void TTaskSession::SaveToFile(const std::string& fileName) {
  sessionFileName_ = fileName;
  std::error_code error;
  // The error_code overloads do not throw: if existence cannot be checked, exists answers false
  // and no backup is tried.
  if (std::filesystem::exists(fileName, error)) {
    std::filesystem::copy_file(fileName, fileName + ".bak",
                               std::filesystem::copy_options::overwrite_existing, error);
    if (error) {
      throw Error("Cannot copy \"" + fileName + "\" to \"" + fileName +
                  ".bak\": " + error.message());
    }
  }
  AddToRecentList(fileName);
  SaveModelsToFile(fileName);
}

void TTaskSession::SaveModelsToFile(const std::string& fileName) {
  const std::string section = EffectiveSection();
  for (auto* model : Models()) model->SaveToFile(fileName, section);
}

void TTaskSession::LoadFromFile(const std::string& fileName) {
  if (!std::filesystem::is_regular_file(fileName)) {
    throw Error("Session file \"" + fileName + "\" does not exist");
  }
  sessionFileName_ = fileName;
  AddToRecentList(fileName);
  const std::string section = EffectiveSection();
  for (auto* model : Models()) {
    model->LoadFromFile(fileName, section);
    model->AfterLoad();
  }
  AfterLoadFromFile(fileName);
}

bool TTaskSession::IsSame(const TTaskSession& other) const {
  auto mine = Models();
  auto theirs = other.Models();
  if (mine.size() != theirs.size()) return false;
  for (std::size_t i = 0; i < mine.size(); ++i) {
    if (!mine[i]->IsSame(*theirs[i])) return false;
  }
  return true;
}

bool TTaskSession::IsChanged() {
  // A session never saved or loaded counts as changed. Otherwise the file is reread into a fresh
  // session of the same kind, and the option objects are compared pairwise.
  if (sessionFileName_.empty()) return true;
  auto fresh = NewEmpty();
  fresh->LoadFromFile(sessionFileName_);
  return !IsSame(*fresh);
}

std::string TTaskSession::DescribeSession() const {
  return sessionFileName_.empty() ? Description() : sessionFileName_;
}

}  // namespace ferrox
