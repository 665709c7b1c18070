#include "engine/copy_resume.h"

#include <algorithm>
#include <vector>

#include "dac/connection.h"
#include "dac/query.h"
#include "engine/db_reader.h"
#include "engine/db_writer.h"
#include "engine/key_sql.h"
#include "options/convert_rows_select_options.h"
#include "options/dest_options.h"
#include "options/name_value_list.h"
#include "options/option_text.h"
#include "options/source_options.h"
#include "platform/error.h"

namespace ferrox {
namespace {

[[noreturn]] void Refuse(const TSourceOptions& source, const std::string& why) {
  throw Error("Cannot resume the copy of " + source.GetSourceDescription() + ": " + why +
              " Nothing was written. Run it without resume.");
}

/// The target column each source key column is copied into; refuses a key column left out.
std::vector<std::string> TargetKeyNames(const TSourceOptions& source, const TDestOptions& dest,
                                        const std::vector<std::string>& sourceKey) {
  std::vector<std::string> names;
  for (const auto& key : sourceKey) {
    std::string target;
    for (std::size_t i = 0; i < source.SelectedColumns.size() && i < dest.FieldNames.size(); ++i) {
      const auto position = static_cast<std::size_t>(StrToInt(source.SelectedColumns[i]));
      if (position < source.ColumnNames.size() && SameText(source.ColumnNames[position], key)) {
        target = dest.FieldNames[i];
        break;
      }
    }
    if (target.empty()) {
      Refuse(source, "its key column `" + key +
                         "` is not copied, so the target's keys cannot "
                         "tell which rows arrived.");
    }
    names.push_back(target);
  }
  return names;
}

void CheckMode(const TSourceOptions& source, const TDestOptions& dest,
               const TConvertRowsSelectOptions* rows) {
  if (!source.ReadTable()) {
    Refuse(source, "a query source has no key to continue after.");
  }
  if (rows && rows->IsPart()) {
    Refuse(source,
           "it copies a row range (LoadRowsType Part), which is counted by position, "
           "not by key.");
  }
  const auto* writer = dynamic_cast<const TDBWriter*>(dest.Writer());
  if (!writer || !dest.WriteTable()) Refuse(source, "its rows go to a file, not a table.");
  if (!SameText(writer->ImportMode(), "Append")) {
    Refuse(source, "it is copied in " + writer->ImportMode() +
                       " mode; only Append leaves the rows of the earlier run in place.");
  }
  if (dest.SeveralItems) {
    Refuse(source,
           "several source tables go into one target, so the target's highest key "
           "need not be this table's.");
  }
}

}  // namespace

std::string TCopyResume::Apply(TSourceOptions& source, TDestOptions& dest,
                               const TConvertRowsSelectOptions* rows) {
  CheckMode(source, dest, rows);
  const TTableLocation from = *source.ReadTable();
  const TTableLocation to = *dest.WriteTable();
  const std::vector<std::string> sourceKey =
      PrimaryKeyColumns(*from.Connection, from.Schema, Trim(from.Table));
  if (sourceKey.empty()) Refuse(source, "the table has no primary key.");
  const std::vector<TFieldDef> keyFields =
      DescribeColumns(*from.Connection, "SELECT " + KeyOrder(sourceKey) + " FROM " +
                                            QualifiedSqlName(Trim(from.Schema), Trim(from.Table)));
  for (const auto& field : keyFields) {
    if (!ComparesExactly(field)) {
      Refuse(source, "its key column `" + field.Name +
                         "` (FLOAT, DOUBLE, ENUM or SET) does not sort as its values compare.");
    }
  }
  const std::vector<std::string> targetKey = TargetKeyNames(source, dest, sourceKey);
  const std::string target = QualifiedSqlName(Trim(to.Schema), Trim(to.Table));
  const std::string present = to.Connection->QueryScalar("SELECT COUNT(*) FROM " + target);

  // The highest key, read once; its values go into the source's statement as literals of the
  // source's column types (they are the target's data, so they are escaped like any value).
  std::vector<std::string> literals;
  {
    TQuery query(*to.Connection);
    query.Open("SELECT " + KeyOrder(targetKey) + " FROM " + target + " ORDER BY " +
                   KeyOrder(targetKey, true) + " LIMIT 1",
               TQueryProtocol::Text);
    if (query.Next()) {
      for (int i = 0; i < query.FieldCount(); ++i) {
        literals.push_back(
            SqlLiteral(*from.Connection, keyFields[static_cast<std::size_t>(i)], query.Value(i)));
      }
    }
    query.Close();
  }
  auto& reader = dynamic_cast<TDBReader&>(*source.DataReader);
  std::string sql = reader.SQL();
  if (!literals.empty()) sql += " WHERE " + KeyCompare(sourceKey, ">", literals);
  reader.SetSQL(sql + " ORDER BY " + KeyOrder(sourceKey));
  if (literals.empty()) {
    return "Resume " + source.GetSourceDescription() + ": the target " + target +
           " holds no rows; copying every row in the order of the key " + KeyTuple(sourceKey) + ".";
  }
  std::string keyText = literals.size() == 1 ? literals.front() : "(";
  if (literals.size() > 1) {
    for (std::size_t i = 0; i < literals.size(); ++i) keyText += (i ? "," : "") + literals[i];
    keyText += ")";
  }
  return "Resume " + source.GetSourceDescription() + ": " + present +
         " rows were already in the target " + target + "; copying the rows after the key " +
         KeyTuple(sourceKey) + " = " + keyText + ".";
}

}  // namespace ferrox
