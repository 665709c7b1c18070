/*
 * Writes a run's failed rows to a comma-separated text file named by the reader. The file falls
 * back to a documents subfolder when the reader's path cannot be written, and to a numbered name
 * when that name or its ".bak" is taken. SetReader must come first, since it fixes the base name
 * and the header fields. EnsureOpen opens the file lazily at the first saved row, and FinishCreate
 * closes it and deletes it when no row reached it. Open, write and close failures are caught and
 * logged at debug level, so the row is lost but the run goes on.
 */
#include "engine/bad_file_creator.h"

#include <unistd.h>

#include <filesystem>

#include "engine/data_reader.h"
#include "engine/file_writer.h"
#include "log/log.h"
#include "platform/error.h"
#include "platform/special_folders.h"

namespace ferrox {

namespace fs = std::filesystem;

bool CanWriteFilePath(const std::string& path) {
  std::error_code error;
  const fs::path file = fs::absolute(path, error);
  // A path ending in a separator, such as "out/", names no file, so it is refused.
  if (error || !file.has_filename()) return false;
  const auto status = fs::status(file, error);
  if (fs::exists(status)) {
    const fs::path folder = file.parent_path();
    // Replacing an existing file needs write access to the file itself and write plus search
    // access to the folder holding it.
    return fs::is_regular_file(status) && ::access(file.c_str(), W_OK) == 0 &&
           ::access(folder.c_str(), W_OK | X_OK) == 0;
  }
  // Walks up the parents until one exists: for /data/a/b/bad.csv with only /data present, /data is
  // the folder that is checked.
  for (fs::path folder = file.parent_path();; folder = folder.parent_path()) {
    const auto folderStatus = fs::status(folder, error);
    if (fs::exists(folderStatus)) {
      return fs::is_directory(folderStatus) && ::access(folder.c_str(), W_OK | X_OK) == 0;
    }
    // The root's parent is the root itself, so this stop is what ends the walk when no ancestor
    // exists.
    if (folder == folder.root_path() || folder.empty()) return false;
  }
}

std::string FreeFileName(const std::string& path) {
  // A name counts as taken unless the system says plainly that nothing is there, so a folder
  // that cannot be read never lets a file be replaced.
  const auto present = [](const fs::path& candidate) {
    std::error_code error;
    return fs::symlink_status(candidate, error).type() != fs::file_type::not_found;
  };
  const auto taken = [&](const fs::path& candidate) {
    return present(candidate) || present(candidate.string() + ".bak");
  };
  const fs::path file(path);
  if (!taken(file)) return path;
  const std::string stem = file.stem().string();
  const std::string extension = file.extension().string();
  // At most 9999 numbered names, "_2" through "_10000", are tried before giving up.
  constexpr int kMostNumbers = 10000;
  for (int number = 2; number <= kMostNumbers; ++number) {
    fs::path candidate = file;
    // The folder is kept and the number goes before the extension: a taken "out/bad.csv" tries
    // "out/bad_2.csv", then "out/bad_3.csv".
    candidate.replace_filename(stem + "_" + std::to_string(number) + extension);
    if (!taken(candidate)) return candidate.string();
  }
  throw Error("No free name for a bad-row file beside " + path);
}

TBadFileCreator::TBadFileCreator() : writer_(std::make_unique<TTxtWriter>()) {
  writer_->SetEncoding("UTF-8 + BOM");
}

TBadFileCreator::~TBadFileCreator() = default;

void TBadFileCreator::SetReader(TDataReader& reader) {
  reader_ = &reader;
  // fileName_ starts as the reader's name, so FileName() has a value before any row is saved.
  baseName_ = reader.BadFileName();
  fileName_ = baseName_;
  writer_->SetDelimiter(",");
  writer_->SetQuoteChar("\"");
  // The header line is written only when the source has one, and it takes the reader's column
  // names.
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
    fileName_ = baseName_;
    if (!CanWriteFilePath(fileName_)) {
      // Only the file name is kept, placed in the documents subfolder.
      fileName_ = GetDocumentsSubFolder("MysqlFerrox") + fs::path(fileName_).filename().string();
    }
    // The free-name search runs after the fallback, so a fallback file already there is not
    // replaced either.
    fileName_ = FreeFileName(fileName_);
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
    // Set only after Write succeeded, so a file whose every write failed still counts as empty and
    // is removed.
    hasBadRows_ = true;
  } catch (const std::exception& error) {
    GetLogger().Debug(std::string("Write bad file error: ") + error.what());
  }
}

void TBadFileCreator::AddBadRow() {
  if (!reader_) return;
  // Does nothing before SetReader; saves columnCount_ values of the reader's current row.
  SaveRow(columnCount_, [this](int i) { return reader_->Value(i); });
}

void TBadFileCreator::AddBadValues(const std::vector<std::string>& values) {
  SaveRow(static_cast<int>(values.size()),
          [&values](int i) { return std::string_view(values[static_cast<size_t>(i)]); });
}

void TBadFileCreator::FinishCreate() {
  if (!open_) return;
  try {
    writer_->AfterWork();
  } catch (const std::exception& error) {
    GetLogger().Debug(std::string("Close bad file error: ") + error.what());
  }
  // Cleared even when closing failed, so the next run opens a file afresh.
  open_ = false;
  // Only a file this run made is removed: one of that name from another run is not ours.
  if (!hasBadRows_) {
    std::error_code ignored;
    fs::remove(fileName_, ignored);
  }
}

}  // namespace ferrox
