#pragma once

#include <string>
#include <vector>

#include "db/mysql_table_definition.h"

namespace ferrox {

class TConnection;

/// Writes the statements that make a MySQL or MariaDB table like a source table on either kind
/// of server. The source's own definition (SHOW CREATE TABLE) is the model, so character sets
/// and collations, NOT NULL, defaults of every form, ON UPDATE, checks, generated columns, index
/// kinds, prefixes and order, comments, ENUM and SET member lists and the AUTO_INCREMENT
/// counter stay as the source has them; only the program's column type rule changes a column
/// (an enum whose members the source does not list becomes a varchar).
class TMysqlTableCloner {
 public:
  /// A foreign key of the new table; it is added once the table it references has a target.
  struct TForeignKeyToAdd {
    std::string SourceSchema;
    std::string SourceTable;
    std::string TargetSchema;
    std::string TargetTable;
    TMysqlTableDefinition::TForeignKey Key;

    /// The referenced table in the source, the schema always filled in.
    std::string ReferencedSchema() const;
    /// The ALTER TABLE statement that adds the key, referencing the given target table.
    std::string Sql(const std::string& referencedSchema, const std::string& referencedTable) const;
  };

  /// Both sessions are not owned; the target may be null, then collations and engines are
  /// taken as the source names them.
  TMysqlTableCloner(TConnection& source, TConnection* target);

  /// Reads the source table and writes the statements for targetSchema.targetTable.
  void Prepare(const std::string& sourceSchema, const std::string& sourceTable,
               const std::string& targetSchema, const std::string& targetTable);

  /// The table with its columns, primary key, checks and options, and any index the table cannot
  /// be created without (one leading with an AUTO_INCREMENT column outside the primary key).
  const std::string& CreateSql() const { return createSql_; }
  /// One ALTER TABLE per other index, for after the rows.
  const std::vector<std::string>& IndexSqls() const { return indexSqls_; }
  const std::vector<TForeignKeyToAdd>& ForeignKeys() const { return foreignKeys_; }
  /// What had to change because the target lacks it (a collation, an engine), for the log.
  const std::vector<std::string>& Notes() const { return notes_; }

 private:
  /// The text with every collation the target lacks replaced by its closest one.
  std::string FitCollations(const std::string& text, const std::string& table);
  std::string FitOptions(const std::string& options, const std::string& table);
  /// A constraint name the server made from the source table's name, made from the target's.
  std::string RenamedConstraint(const std::string& name) const;

  TConnection& source_;
  TConnection* target_;
  std::string sourceTable_;
  std::string targetTable_;
  std::string createSql_;
  std::vector<std::string> indexSqls_;
  std::vector<TForeignKeyToAdd> foreignKeys_;
  std::vector<std::string> notes_;
  std::vector<TCollationEntry> targetCollations_;
  bool collationsRead_ = false;
};

}  // namespace ferrox
