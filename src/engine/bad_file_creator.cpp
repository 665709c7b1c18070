#include "engine/bad_file_creator.h"

#include <unistd.h>

#include <filesystem>

#include "engine/data_reader.h"
#include "engine/file_writer.h"
#include "log/log.h"
#include "platform/special_folders.h"

namespace ferrox {

namespace fs = std::filesystem;

bool CanWriteFilePath(const std::string& path) {
  std::error_code error;
  const fs::path file = fs::absolute(path, error);
  if (error || !file.has_filename()) return false;
  const auto status = fs::status(file, error);
  if (fs::exists(status)) {
    const fs::path folder = file.parent_path();
    return fs::is_regular_file(status) && ::access(file.c_str(), W_OK) == 0 &&
           ::access(folder.c_str(), W_OK | X_OK) == 0;
  }
  for (fs::path folder = file.parent_path();; folder = folder.parent_path()) {
    const auto folderStatus = fs::status(folder, error);
    if (fs::exists(folderStatus)) {
      return fs::is_directory(folderStatus) && ::access(folder.c_str(), W_OK | X_OK) == 0;
    }
    if (folder == folder.root_path() || folder.empty()) return false;
  }
}

TBadFileCreator::TBadFileCreator() : writer_(std::make_unique<TTxtWriter>()) {
  writer_->SetEncoding("UTF-8 + BOM");
}

TBadFileCreator::~TBadFileCreator() = default;

void TBadFileCreator::SetReader(TDataReader& reader) {
  reader_ = &reader;
  fileName_ = reader.BadFileName();
  writer_->SetDelimiter(",");
  writer_->SetQuoteChar("\"");
  writer_->SetWriteHeader(reader.HasHeaderLine());
  columnCount_ = reader.ColumnCount();
  std::vector<std::string> names;
  names.reserve(static_cast<size_t>(columnCount_));
  for (int i = 0; i < columnCount_; ++i) names.push_back(reader.ColumnName(i));
  writer_->SetFieldNames(names);
}

void TBadFileCreator::StartCreate() { hasBadRows_ = false; }

bool TBadFileCreator::EnsureOpen() {
  if (open_) return true;
  hasBadRows_ = false;
  try {
    if (!CanWriteFilePath(fileName_)) {
      fileName_ = GetDocumentsSubFolder("MysqlFerrox") + fs::path(fileName_).filename().string();
    }
    writer_->SetFileName(fileName_);
    writer_->BeforeWork();
    open_ = true;
  } catch (const std::exception& error) {
    GetLogger().Debug(std::string("Create bad file error: ") + error.what());
  }
  return open_;
}

template <class TGetValue>
void TBadFileCreator::SaveRow(int count, TGetValue value) {
  if (!EnsureOpen()) return;
  try {
    writer_->BeginRecord();
    for (int i = 0; i < count; ++i) writer_->SetValue(i, value(i));
    writer_->Write();
    hasBadRows_ = true;
  } catch (const std::exception& error) {
    GetLogger().Debug(std::string("Write bad file error: ") + error.what());
  }
}

void TBadFileCreator::AddBadRow() {
  if (!reader_) return;
  SaveRow(columnCount_, [this](int i) { return reader_->Value(i); });
}

void TBadFileCreator::AddBadValues(const std::vector<std::string>& values) {
  SaveRow(static_cast<int>(values.size()),
          [&values](int i) { return std::string_view(values[static_cast<size_t>(i)]); });
}

void TBadFileCreator::FinishCreate() {
  if (open_) {
    try {
      writer_->AfterWork();
    } catch (const std::exception& error) {
      GetLogger().Debug(std::string("Close bad file error: ") + error.what());
    }
    open_ = false;
  }
  if (!hasBadRows_ && !fileName_.empty()) {
    std::error_code ignored;
    fs::remove(fileName_, ignored);
  }
}

}  // namespace ferrox
