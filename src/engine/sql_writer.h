#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/file_writer.h"

namespace ferrox {

class TSqlCreator;

/// Writes one SQL statement per row to a file instead of sending it to the database: the
/// statement of the import mode with each value as a literal, ";" and CR LF after each; a
/// "Replace" file starts with the statement that empties the table.
class TSqlWriter : public TFlatFileWriter {
 public:
  TSqlWriter();
  ~TSqlWriter() override;

  /// The destination structure (not owned) the statements are built from; its column names
  /// become the writer's.
  void SetTableStruct(TTableStruct* tableStruct);
  /// Takes the source's names and types, and gives the SQL creator the numeric columns.
  void InitBySourceTableStruct(TTableStruct& sourceStruct) override;
  bool NeedSourceSample() const override { return true; }
  /// Date and number columns learned from the sample, for structures without field types.
  void ReadSourceSample(const TSampleRowList& sample) override;
  void SetNullsFromSource(bool exact) override;
  void SetBinarySourceColumns(const std::vector<bool>& binary) override;

  /// Opens the file, writes "delete from ..." first for the import mode "Replace", and prepares
  /// the statement template.
  void BeforeWork() override;
  void BeginRecord() override;
  /// Renders value i into its places of the statement (the text is used during the call only).
  void SetValue(int column, std::string_view text) override;
  void Write() override;

  TSqlCreator& SqlCreator() const { return *creator_; }
  /// The statement every row is written from.
  const std::string& StatementTemplate() const { return template_; }

 private:
  /// A piece of the template: the text before a value place, and the column whose value goes
  /// there (-1 after the last place).
  struct TSegment {
    std::string Text;
    int Column = -1;
  };
  void CompileTemplate();

  std::unique_ptr<TSqlCreator> creator_;
  std::string template_;
  std::vector<TSegment> segments_;
  /// The literal of each column in the current row, and whether it was set.
  std::vector<std::string> rendered_;
  std::vector<bool> set_;
  std::string row_;
};

}  // namespace ferrox
