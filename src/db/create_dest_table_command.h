#pragma once

#include <memory>
#include <string>
#include <vector>

namespace ferrox {

class TDBDictionary;
class TDBObjectFactory;
class TSqlExecutor;
class TTableCreator;
struct TTableInfo;

/// Creates a target table during a run, without a dialog: from a source table (its indexes
/// wait until the rows are in) or from a list of columns.
class TCreateDestTableCommand {
 public:
  /// The source side's dictionary and the target's executor are not owned.
  TCreateDestTableCommand(TDBDictionary& sourceDictionary, TSqlExecutor& targetExecutor,
                          std::unique_ptr<TTableCreator> creator);
  ~TCreateDestTableCommand();

  /// Built from both sides' object factories: the source dictionary, the target's executor and
  /// a table creator of the target's kind.
  static std::unique_ptr<TCreateDestTableCommand> FromFactories(const TDBObjectFactory& source,
                                                                const TDBObjectFactory& target);

  /// Maps the source table onto targetSchema.targetTable and creates the table without its
  /// indexes; returns the target table's name. Failures raise with the server's message.
  std::string CreateFromSource(const std::string& sourceKind, const std::string& sourceSchema,
                               const std::string& targetTable, const std::string& targetSchema,
                               const std::string& targetKind, const std::string& sourceTable);
  /// Creates the indexes of the table the last CreateFromSource made.
  void CreateIndexes();
  /// Creates schema.table (the name cleaned) from lines "column=type" (a line without "=" is a
  /// column of the default type), with its indexes; returns the cleaned table name.
  std::string CreateFromFieldList(const std::string& schema, const std::string& table,
                                  const std::vector<std::string>& lines);

  TTableCreator& Creator() const { return *creator_; }
  /// The description of the last table created; null before.
  const TTableInfo* LastTableInfo() const { return tableInfo_.get(); }

 private:
  TDBDictionary& sourceDictionary_;
  std::unique_ptr<TTableCreator> creator_;
  std::unique_ptr<TTableInfo> tableInfo_;
};

}  // namespace ferrox
