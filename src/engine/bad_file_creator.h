#pragma once

#include <memory>
#include <string>
#include <vector>

namespace ferrox {

class TDataReader;
class TTxtWriter;

/// Saves the rows that failed during a run to the source's bad-row file: every column of the
/// row in double quotes, separated by ",", in UTF-8 after a byte-order mark. The file is opened
/// at the first bad row. A file another item or session left (or its ".bak") is never touched:
/// this run then writes to the first free name with a number, "<name>_2.csv", "<name>_3.csv", and
/// FileName() says which. A run without bad rows leaves no file. Failures here never end a run:
/// they are logged at debug level and the run goes on.
class TBadFileCreator {
 public:
  TBadFileCreator();
  ~TBadFileCreator();
  TBadFileCreator(const TBadFileCreator&) = delete;
  TBadFileCreator& operator=(const TBadFileCreator&) = delete;

  /// Points the creator at an open reader (not owned): its bad-row file, column names and count.
  void SetReader(TDataReader& reader);
  /// Starts a run: no bad row yet; the file is not opened.
  void StartCreate();
  /// Saves the reader's current row, unfiltered.
  void AddBadRow();
  /// Saves a row handed back after the reader moved on (a batch the server rejected later).
  void AddBadValues(const std::vector<std::string>& values);
  /// Closes the file; removes it when this run created it but saved no row in it.
  void FinishCreate();
  /// A bad row was saved in this run.
  bool HasBadRows() const { return hasBadRows_; }
  /// Where the bad rows go (after a fallback, the documents folder's path).
  const std::string& FileName() const { return fileName_; }

 private:
  /// Opens the file at the first bad row; false (logged) when that fails.
  bool EnsureOpen();
  /// Writes one row through the text writer; logs a failure.
  template <class TGetValue>
  void SaveRow(int count, TGetValue value);

  std::unique_ptr<TTxtWriter> writer_;
  TDataReader* reader_ = nullptr;
  int columnCount_ = 0;
  /// The reader's bad-row file name; fileName_ is where this run's rows go.
  std::string baseName_;
  std::string fileName_;
  bool open_ = false;
  bool hasBadRows_ = false;
};

/// Whether a file can be created or replaced at the path without changing anything first: an
/// existing file must be a writable regular file in a writable folder; for a new file, the
/// nearest existing folder on its path must be a writable folder.
bool CanWriteFilePath(const std::string& path);

/// path when neither it nor its ".bak" backup exists; else the first such name with "_2",
/// "_3", ... before the extension.
std::string FreeFileName(const std::string& path);

}  // namespace ferrox
