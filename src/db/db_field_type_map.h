#pragma once

#include <map>
#include <string>

#include "base/text.h"

namespace ferrox {

/// Converts column type texts of one database kind into those of another through a neutral type
/// vocabulary (char, nvarchar, blob, bigint, ...). Between two tables of the same kind the types
/// are copied with the few rewrites that kind needs.
class TDBFieldTypeMap {
 public:
  TDBFieldTypeMap();

  /// Kind keys: "access", "mssql", "oracle", "mysql", "db2", "postgres", "sqlite", "dbf"; any
  /// form NormalizeDBTypeName understands is accepted. An unknown kind keeps the earlier table.
  void SetSourceDBType(const std::string& kind);
  void SetDestDBType(const std::string& kind);
  const std::string& SourceDBType() const { return sourceKind_; }
  const std::string& DestDBType() const { return destKind_; }

  /// Column = type of the source kind -> column = type of the target kind, in the same order.
  TNameValueList ConvertTypes(const TNameValueList& types) const;
  /// One type across kinds through the neutral vocabulary.
  std::string ConvertType(const std::string& type) const;

 private:
  using TTypeTable = std::map<std::string, std::string>;
  struct TKindTables {
    TTypeTable ToNeutral;
    TTypeTable FromNeutral;
  };

  /// The kind's key, or empty when it is not one of the known kinds.
  std::string KindKey(const std::string& kind) const;
  std::string ConvertSameKind(const std::string& type) const;

  std::map<std::string, TKindTables> tables_;
  std::string sourceKind_;
  std::string destKind_;
  const TTypeTable* sourceTable_ = nullptr;
  const TTypeTable* destTable_ = nullptr;
};

}  // namespace ferrox
