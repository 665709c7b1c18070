/*
 * Tests the MySQL dialect helper and the shared database utilities. Covered are name quoting,
 * escaping, row limits, upserts, the base helper's error when a subclass claims a date function it
 * does not supply, type-name normalization, field type classes, text markers, elapsed-time
 * formatting and date macro expansion. Every test is a plain call with no server.
 */
#include "db/db_helper.h"

#include <gtest/gtest.h>

#include "db/db_utils.h"

namespace ferrox {
namespace {

// An enclosed name is kept as is only when its inside is well formed; `broken and `a`b` are
// treated as raw names, so they are quoted again with every backquote doubled.
TEST(MysqlDBHelper, QuoteNameEnclosesAndDoublesInnerBackquotes) {
  TMysqlDBHelper helper;
  struct Case {
    const char* name;
    const char* quoted;
  } cases[] = {
      {"orders", "`orders`"},
      {"order items", "`order items`"},
      {"a`b", "`a``b`"},
      {"`already`", "`already`"},
      {"`a``b`", "`a``b`"},
      {"`broken", "```broken`"},
      {"x` ; drop table t; --", "`x`` ; drop table t; --`"},
      {"`a`b`", "```a``b```"},
  };
  for (const auto& c : cases) EXPECT_EQ(helper.QuoteName(c.name), c.quoted) << c.name;
}

TEST(MysqlDBHelper, QualifiedNameSkipsBlankSchema) {
  TMysqlDBHelper helper;
  // Blanks around either part are trimmed before quoting.
  EXPECT_EQ(helper.GetQualifiedName(" shop ", " orders "), "`shop`.`orders`");
  EXPECT_EQ(helper.GetQualifiedName("   ", "orders"), "`orders`");
  EXPECT_EQ(helper.QuoteNameList({"a", "b c"}), "`a`,`b c`");
}

TEST(MysqlDBHelper, EscapeStringDoublesBackslashesThenEscapesQuotes) {
  TMysqlDBHelper helper;
  // The MySQL version doubles each backslash first, then backslash-escapes quotes, so a\'b becomes
  // a\\\'b; the base version only doubles quotes.
  EXPECT_EQ(helper.EscapeString("a\\'b"), "a\\\\\\'b");
  EXPECT_EQ(TMysqlDBHelper().TDBHelper::EscapeString("it's"), "it''s");
}

TEST(MysqlDBHelper, CanCountRecordsOnlyWithoutSubSelect) {
  TMysqlDBHelper helper;
  // The connection argument may be null here; a second select anywhere, in any case, blocks
  // counting.
  EXPECT_TRUE(helper.CanCountRecords(nullptr, "select * from t"));
  EXPECT_FALSE(helper.CanCountRecords(nullptr, "SELECT * from t where id in (Select id from u)"));
  EXPECT_TRUE(helper.CanCountRecords(nullptr, "show tables"));
}

TEST(MysqlDBHelper, DialectAnswers) {
  TMysqlDBHelper helper;
  EXPECT_EQ(helper.AddRowLimit("select * from t", 100), "select * from t limit 100");
  EXPECT_EQ(helper.GetTestSql(), "select now()");
  EXPECT_EQ(helper.GetCommitCount(), 50);
  EXPECT_EQ(helper.GetClobTypeName(), "TEXT");
  EXPECT_EQ(helper.GetBlobTypeName(), "BLOB");
  EXPECT_EQ(helper.GetStringToDateFunction(TFieldType::ftDate), "str_to_date");
  EXPECT_EQ(helper.GetParamRef("p1", "int"), ":p1");
}

// The key column is left out of the update list whether it stands first, in the middle or last;
// the other columns keep their order.
TEST(MysqlDBHelper, UpsertUpdatesEveryFieldButTheKeyWhereverItStands) {
  TMysqlDBHelper helper;
  const std::string head = "INSERT INTO `s`.`t` (";
  struct Case {
    std::vector<std::string> fields;
    std::string names, values;
  } cases[] = {
      {{"a", "b", "k"}, "`a`,`b`,`k`", ":a,:b,:k"},
      {{"k", "a", "b"}, "`k`,`a`,`b`", ":k,:a,:b"},
      {{"a", "k", "b"}, "`a`,`k`,`b`", ":a,:k,:b"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> values;
    for (const auto& field : c.fields) values.push_back(":" + field);
    EXPECT_EQ(
        helper.GetUpsertSql("s", "t", c.fields, values, "k"),
        head + c.names + ")\r\nVALUES (" + c.values + ")\r\nON DUPLICATE KEY UPDATE `a`=:a,`b`=:b");
  }
}

// Claims a date function without overriding GetStringToDateFunction, so the base implementation
// must throw.
class HelperClaimingDateFunction : public TDBHelper {
 public:
  std::string GetUpsertSql(const std::string&, const std::string&, const std::vector<std::string>&,
                           const std::vector<std::string>&, const std::string&) const override {
    return "";
  }
  bool HasStringToDateFunction() const override { return true; }
};

TEST(DBHelper, MissingStringToDateFunctionIsReported) {
  HelperClaimingDateFunction helper;
  try {
    helper.GetStringToDateFunction(TFieldType::ftDate);
    FAIL() << "expected an error";
  } catch (const Error& error) {
    // The message carries the runtime class name, not the base class's.
    EXPECT_STREQ(error.what(),
                 "Class: HelperClaimingDateFunction Should implement GetStringToDateFunction");
  }
}

// Names match canonical kinds regardless of case; a text naming SQL Server resolves to MsSql even
// though it also contains mysql.
TEST(DBUtils, NormalizeDBTypeName) {
  struct Case {
    const char* name;
    const char* normalized;
  } cases[] = {{"MySQL", "Mysql"},
               {"mysql", "Mysql"},
               {"Mysql", "Mysql"},
               {"PostgreSQL", "Postgres"},
               {"SQLite", "Sqlite"},
               {"Oracle", "Oracle"},
               {"sql server over mysql", "MsSql"}};
  for (const auto& c : cases) EXPECT_EQ(NormalizeDBTypeName(c.name), c.normalized) << c.name;
  EXPECT_EQ(ProviderNameOf("Mysql"), "MySQL");
  EXPECT_EQ(ProviderNameOf("MsSql"), "SQL Server");
  EXPECT_EQ(DBClassName("MySQL", "DBDictionary"), "UMysqlDBDictionary.TMysqlDBDictionary");
  EXPECT_EQ(DBTypeOfShortCode("PG"), "Postgres");
}

TEST(DBUtils, FieldTypeClasses) {
  using enum TFieldType;
  EXPECT_TRUE(IsDateTimeType(ftTimeStamp));
  EXPECT_FALSE(IsDateTimeType(ftString));
  EXPECT_TRUE(IsNumericType(ftLargeint));
  EXPECT_FALSE(IsNumericType(ftFMTBcd));
  EXPECT_TRUE(IsBinaryBlobType(ftBlob));
  EXPECT_TRUE(IsTextBlobType(ftWideMemo));
  EXPECT_FALSE(IsBlobType(ftString));
}

// Only lower-case null and (null) count as null text.
TEST(DBUtils, TextMarkers) {
  EXPECT_TRUE(IsNullText("null"));
  EXPECT_TRUE(IsNullText("(null)"));
  EXPECT_FALSE(IsNullText("NULL"));
  for (const char* marker : {"", "-", "--", "n/a", "N/A"}) EXPECT_TRUE(IsEmptyMarker(marker));
  EXPECT_FALSE(IsEmptyMarker("0"));
  EXPECT_TRUE(IsVarcharWithLength("varchar(20)"));
  EXPECT_FALSE(IsVarcharWithLength("varchar"));
}

// FormatElapsed takes milliseconds. 3723400 is 3723.4 s, shown as 01:02:03, and 1500 gives
// 00:00:02. EstimateRemaining scales elapsed time by the share left: 25 of 100 done in 1000 leaves
// 75 × 1000 / 25 = 3000. With nothing done it gives 0.
TEST(DBUtils, ElapsedAndRemaining) {
  EXPECT_EQ(FormatElapsed(3723400), "01:02:03");
  EXPECT_EQ(FormatElapsed(1500), "00:00:02");
  EXPECT_EQ(EstimateRemaining(25, 100, 1000), 3000);
  EXPECT_EQ(EstimateRemaining(0, 100, 1000), 0);
}

// The expansion depends on the current time, so only the absence of # and the fixed total length
// are checked.
TEST(DBUtils, ExpandDateMacrosReplacesEveryMacroIgnoringCase) {
  const std::string expanded = ExpandDateMacros("out_#YYYY#-#mm#-#dd#_#hh##MI##ss#.sql");
  EXPECT_EQ(expanded.find('#'), std::string::npos);
  EXPECT_EQ(expanded.size(), std::string("out_2026-12-13_101010.sql").size());
  EXPECT_EQ(ExpandDateMacros("plain.sql"), "plain.sql");
}

}  // namespace
}  // namespace ferrox
