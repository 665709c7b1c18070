/*
 * Wraps a recent-file list over its own settings store. store_ is declared first, so it exists
 * before list_ gets a reference to it and outlives it.
 */
#include "ui/sql_mru_list.h"

#include "platform/mru_list.h"
#include "platform/settings_store.h"

namespace ferrox {

TSqlMruList::TSqlMruList()
    : store_(std::make_unique<TSettingsStore>()),
      list_(std::make_unique<TMruList>(*store_, KeyPath())) {}

TSqlMruList::~TSqlMruList() = default;

void TSqlMruList::AddFile(const std::string& fileName) { list_->Add(fileName); }

std::vector<std::string> TSqlMruList::Files() const { return list_->Items(); }

}  // namespace ferrox
