/*
 * Holds the option objects of one copy task and steps its items for the executor. The constructor
 * has the factory build the source, target and item-map options for the given types, then links
 * the item map to both sets. ConfigOne makes the item map select an item before the convert item
 * is configured from the sets' current source and target options. The per-item and final hooks
 * pass straight to the item map, and the name and description getters read whichever item was
 * selected last.
 */
#include "engine/convert_session.h"

#include <filesystem>

#include "app/session_object_factory.h"
#include "engine/bad_file_creator.h"
#include "engine/convert_item.h"
#include "log/log.h"
#include "options/convert_rows_select_options.h"
#include "options/dest_options.h"
#include "options/item_map_options.h"
#include "options/source_options.h"

namespace ferrox {

TConvertSession::TConvertSession(TConvertSessionObjectFactory& factory,
                                 const TConvertTypeOptions& typeOptions)
    : factory_(factory),
      typeOptions_(std::make_unique<TConvertTypeOptions>(typeOptions)),
      sourceSet_(factory.NewSourceSetOptions(typeOptions)),
      destSet_(factory.NewDestSetOptions(typeOptions)),
      itemMap_(factory.NewItemMapOptions(typeOptions)),
      rowsSelect_(std::make_unique<TConvertRowsSelectOptions>()),
      misc_(std::make_unique<TConvertMiscOptions>()),
      convertItem_(std::make_unique<TConvertItem>()) {
  // The item map keeps plain pointers to the two sets; it is declared after them, so it is
  // destroyed before them.
  itemMap_->SetSourceSetOptions(sourceSet_.get());
  itemMap_->SetDestSetOptions(destSet_.get());
}

TConvertSession::~TConvertSession() = default;

std::vector<TDataConvertModel*> TConvertSession::Models() const {
  return {typeOptions_.get(), sourceSet_.get(),  destSet_.get(),
          itemMap_.get(),     rowsSelect_.get(), misc_.get()};
}

int TConvertSession::ItemCount() const { return itemMap_->GetItemCount(); }

// PrepareItem comes first so that the logged descriptions and the options given to Configure are
// those of item index.
void TConvertSession::ConfigOne(int index) {
  itemMap_->PrepareItem(index);
  for (auto* model : Models()) GetLogger("Global").Debug(model->Describe());
  convertItem_->Configure(sourceSet_->SourceOptions(), destSet_->DestOptions(), rowsSelect_.get(),
                          misc_.get());
}

bool TConvertSession::NeedConvertData() const { return destSet_->DestOptions()->TransfersData(); }

void TConvertSession::AfterConvertOne(int index) { itemMap_->AfterConvertOne(index); }

void TConvertSession::AfterConvertAll() { itemMap_->AfterConvertAll(); }

std::string TConvertSession::ItemSourceName() const {
  return sourceSet_->SourceOptions()->GetItemName();
}

std::string TConvertSession::ItemDestName() const { return destSet_->DestOptions()->GetItemName(); }

std::string TConvertSession::ItemSourceLabel() const {
  return sourceSet_->SourceOptions()->GetSourceDescription();
}

// A session tied to a file name is never blank; otherwise it is blank when it has no items or its
// first target has no description.
bool TConvertSession::IsBlank() const {
  if (!sessionFileName_.empty()) return false;
  return destSet_->GetItemDescription(0).empty() || ItemCount() == 0;
}

std::unique_ptr<TTaskSession> TConvertSession::NewEmpty() const {
  return factory_.NewSession(typeOptions_->WithTypesFromKind());
}

std::string TConvertSession::Description() const {
  return "From : " + sourceSet_->GetSetDescription() +
         "\r\nTo : " + destSet_->GetItemDescription(0);
}

// std::filesystem keeps the dot in the extension, so "task.abc" is looked up as ".abc".
void TConvertSession::AfterLoadFromFile(const std::string& fileName) {
  if (typeOptions_->ConvertType.empty()) {
    typeOptions_->ConvertType =
        factory_.GetConvertTypeOfExtension(std::filesystem::path(fileName).extension().string());
  }
  // A file that names no source or target type was opened as the kind of its extension: keep
  // the types the kind gives, so the type options match the option objects built for them.
  *typeOptions_ = typeOptions_->WithTypesFromKind();
}

}  // namespace ferrox
