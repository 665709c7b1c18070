#pragma once

#include <string>

#include "db/table_struct.h"

namespace ferrox {

class TDBDictionary;
class TQuery;

/// A table structure filled from a live table or query of one database side. It reads through
/// the side's dictionary (not owned), which also gives the connection and the database type.
class TDBTableStruct : public TTableStruct {
 public:
  /// Binds the structure to a side's dictionary (its factory's GetDictionary()) and takes the
  /// side's database type from the dictionary's provider.
  void SetDictionary(TDBDictionary* dictionary);
  TDBDictionary* Dictionary() const { return dictionary_; }

  /// Reads the column types and the result columns of the table named by Schema and TableName.
  void FillStruct();
  /// Takes the table's generated columns out of the columns (for a target: the server computes
  /// their values and refuses any written to them).
  void LeaveOutGeneratedColumns();
  /// Reads the result columns of a query without running it (the server prepares it only).
  void FillStructFromSql(const std::string& statement);

 private:
  TDBDictionary& Dict() const;
  /// Runs the statement and records the name and field type of every result column.
  void FetchFieldNamesAndTypes(const std::string& statement);
  /// Records the name and field type of every column the query describes.
  void StoreFields(const TQuery& query);

  TDBDictionary* dictionary_ = nullptr;
};

}  // namespace ferrox
