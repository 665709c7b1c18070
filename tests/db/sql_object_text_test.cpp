#include "db/sql_object_text.h"

#include <gtest/gtest.h>

namespace ferrox {
namespace {

TEST(SqlObjectTextTest, RewritesOnlyQualifiersThatNameTheSourceSchema) {
  const struct {
    const char* sql;
    const char* expected;
    int count;
    TSqlLexMode mode;
  } cases[] = {
      // Backquoted and bare qualifiers, and the first name of a three-part chain.
      {"select `src`.`t`.`a` from `src`.`t`", "select `dst`.`t`.`a` from `dst`.`t`", 2, {}},
      {"select * from src.t join src.u", "select * from `dst`.t join `dst`.u", 2, {}},
      // A table or column that happens to carry the schema's name is no qualifier.
      {"select `x`.`src`.`a`, t.src from src", "select `x`.`src`.`a`, t.src from src", 0, {}},
      // Another schema, a longer name and letter case are other schemas.
      {"select * from srcx.t, `Src`.t, other.src",
       "select * from srcx.t, `Src`.t, other.src",
       0,
       {}},
      // Literals and comments keep their text.
      {"select 'src.t', \"src.t\" -- src.t\n from src.t /* src.t */ # src.t",
       "select 'src.t', \"src.t\" -- src.t\n from `dst`.t /* src.t */ # src.t",
       1,
       {}},
      {"select 'it''s src.t', 'a\\' src.t' from src.t",
       "select 'it''s src.t', 'a\\' src.t' from `dst`.t",
       1,
       {}},
      // Without backslash escapes the backslash ends nothing: the literal closes at its quote.
      {"select 'a\\', src.t", "select 'a\\', `dst`.t", 1, {false, true}},
      // Under ANSI_QUOTES a double-quoted word is a name.
      {"select * from \"src\".\"t\"", "select * from `dst`.\"t\"", 1, {true, false}},
      // Numbers are no names.
      {"select 1.5, src.t", "select 1.5, `dst`.t", 1, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sql);
    const TSchemaRewrite rewrite = RewriteSchemaQualifier(c.sql, "src", "dst", c.mode);
    EXPECT_EQ(rewrite.Sql, c.expected);
    EXPECT_EQ(rewrite.Count, c.count);
  }
}

TEST(SqlObjectTextTest, QuotesTheTargetNameWhateverItHolds) {
  EXPECT_EQ(RewriteSchemaQualifier("select * from `s``1`.t", "s`1", "a`b c", {}).Sql,
            "select * from `a``b c`.t");
}

TEST(SqlObjectTextTest, FindsAndStripsTheDefinerClauseOnly) {
  const struct {
    const char* sql;
    const char* account;  // empty: no clause
    const char* without;
  } cases[] = {
      {"CREATE ALGORITHM=UNDEFINED DEFINER=`root`@`localhost` SQL SECURITY DEFINER VIEW `v` AS "
       "select 1",
       "`root`@`localhost`",
       "CREATE ALGORITHM=UNDEFINED SQL SECURITY DEFINER VIEW `v` AS select 1"},
      {"CREATE DEFINER='ghost'@'%' PROCEDURE p() select 'DEFINER=`x`@`y`'", "'ghost'@'%'",
       "CREATE PROCEDURE p() select 'DEFINER=`x`@`y`'"},
      {"create definer = current_user() trigger t before insert on a for each row set @x = 1",
       "current_user()", "create trigger t before insert on a for each row set @x = 1"},
      {"CREATE DEFINER=`admins` EVENT e ON SCHEDULE EVERY 1 DAY DO select 1", "`admins`",
       "CREATE EVENT e ON SCHEDULE EVERY 1 DAY DO select 1"},
      // A DEFINER word after the object's keyword belongs to the body.
      {"CREATE PROCEDURE p() SQL SECURITY DEFINER select 1", "",
       "CREATE PROCEDURE p() SQL SECURITY DEFINER select 1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sql);
    const TDefinerClause clause = FindDefinerClause(c.sql, {});
    EXPECT_EQ(clause.Found, std::string(c.account) != "");
    EXPECT_EQ(clause.Account, c.account);
    EXPECT_EQ(WithoutDefiner(c.sql, {}), c.without);
  }
}

TEST(SqlObjectTextTest, ReadsTheQuoteRulesOfAnSqlMode) {
  const TSqlLexMode mode = TSqlLexMode::OfSqlMode("ANSI_QUOTES,NO_BACKSLASH_ESCAPES");
  EXPECT_TRUE(mode.AnsiQuotes);
  EXPECT_TRUE(mode.NoBackslashEscapes);
  const TSqlLexMode plain = TSqlLexMode::OfSqlMode("STRICT_TRANS_TABLES,NO_ENGINE_SUBSTITUTION");
  EXPECT_FALSE(plain.AnsiQuotes);
  EXPECT_FALSE(plain.NoBackslashEscapes);
}

}  // namespace
}  // namespace ferrox
