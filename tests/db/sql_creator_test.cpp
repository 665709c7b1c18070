/*
 * Tests the SQL creator, which turns a table structure into parameter names, statements, literal
 * values and LOAD DATA field text. It reads the structure's column list, field types, date
 * formats, null markers and write mode. Each test fills a StructBuilder, then Creator attaches it
 * and calls Prepare, which fixes parameter names and column classes. Write mode and key field may
 * change afterwards, and GetWriteSql follows them. Core classes are registered before each test.
 */
#include "db/sql_creator.h"

#include <gtest/gtest.h>

#include "app/startup.h"

namespace ferrox {
namespace {

/// A target structure with the given columns and field types.
struct StructBuilder {
  // Starts as shop.orders of kind Mysql, so every statement names `shop`.`orders`.
  TTableStruct Struct;
  StructBuilder() {
    Struct.SetDBType("Mysql");
    Struct.Schema = "shop";
    Struct.TableName = "orders";
  }
  // ftUnknown leaves the type unset, so the creator must derive the class from date formats or
  // numeric names.
  StructBuilder& Column(const std::string& name, TFieldType type = TFieldType::ftUnknown) {
    Struct.FieldNames.push_back(name);
    if (type != TFieldType::ftUnknown) Struct.FieldTypes[name] = type;
    return *this;
  }
};

class SqlCreatorTest : public ::testing::Test {
 protected:
  void SetUp() override { RegisterCoreClasses(); }
  // The same creator is reused across cases, so each call attaches the new structure and prepares
  // afresh before any name or statement is asked for.
  TSqlCreator& Creator(TTableStruct& structure) {
    creator_.SetTableStruct(&structure);
    creator_.Prepare();
    return creator_;
  }
  TSqlCreator creator_;
};

// Each row traces naming by example. Blanks, hyphens, colons and quotes become underscores, line
// breaks are dropped, and text from a slash on is lost. A name equal to an earlier one gains _1. A
// 40-character name keeps 26 characters, and long names that collide after cutting keep 24 with _1
// and _2.
TEST_F(SqlCreatorTest, ParameterNamesFollowTheNamingRules) {
  struct Case {
    std::vector<std::string> Columns;
    std::vector<std::string> Expected;
  };
  const std::string forty(40, 'x');
  const Case cases[] = {
      {{"Order Date", "Order-Date"}, {"p_Order_Date_0", "p_Order_Date_0_1"}},
      {{forty}, {"p_" + std::string(26, 'x') + "_0"}},
      {{"a/b"}, {"p_a_0"}},
      {{"a:b\r\nc", "it's"}, {"p_a_bc_0", "p_it_s_0"}},
      {{forty, forty + "y", forty + "z"},
       {"p_" + std::string(26, 'x') + "_0", "p_" + std::string(24, 'x') + "_1",
        "p_" + std::string(24, 'x') + "_2"}},
  };
  for (const auto& c : cases) {
    StructBuilder builder;
    for (const auto& name : c.Columns) builder.Column(name);
    TSqlCreator& creator = Creator(builder.Struct);
    for (size_t i = 0; i < c.Expected.size(); ++i) {
      EXPECT_EQ(creator.GetParamName(static_cast<int>(i)), c.Expected[i]) << c.Columns[i];
    }
  }
}

// Update mode builds its where clause from the key field, matching id to ID regardless of case,
// and KeyPosition gives the key's index. With no key field every column is set and KeyPosition is
// -1. Upsert leaves the key out of its update list, and GetInsertByNameSql uses bare column names
// as parameters.
TEST_F(SqlCreatorTest, InsertUpdateUpsertAndClearingTexts) {
  StructBuilder builder;
  builder.Column("ID", TFieldType::ftInteger).Column("Name", TFieldType::ftString);
  TSqlCreator& creator = Creator(builder.Struct);
  EXPECT_EQ(creator.GetWriteSql(),
            "insert into `shop`.`orders` (`ID`,`Name`) \r\n  values (:p_ID_0,:p_Name_0) ");
  builder.Struct.WriteMode = "Update";
  builder.Struct.KeyField = "id";
  EXPECT_EQ(creator.GetWriteSql(),
            "update `shop`.`orders` set `Name`=:p_Name_0\r\nwhere `ID`=:p_ID_0 ");
  EXPECT_EQ(creator.KeyPosition(), 0);
  builder.Struct.KeyField = "";
  EXPECT_EQ(creator.GetWriteSql(), "update `shop`.`orders` set `ID`=:p_ID_0,`Name`=:p_Name_0\r\n");
  EXPECT_EQ(creator.KeyPosition(), -1);
  builder.Struct.WriteMode = "UPSERT";
  builder.Struct.KeyField = "ID";
  EXPECT_EQ(creator.GetWriteSql(),
            "INSERT INTO `shop`.`orders` (`ID`,`Name`)\r\nVALUES (:p_ID_0,:p_Name_0)\r\n"
            "ON DUPLICATE KEY UPDATE `Name`=:p_Name_0");
  EXPECT_EQ(creator.GetInsertByNameSql(),
            "insert into `shop`.`orders` (`ID`,`Name`) \r\n  values (:ID,:Name) ");
  EXPECT_EQ(creator.GetTruncateSql(), "truncate table `shop`.`orders`");
  EXPECT_EQ(creator.GetDeleteSql(), "delete from `shop`.`orders`");
}

// No columns still gives the insert shape with empty name and value lists.
TEST_F(SqlCreatorTest, EmptyFieldListGivesEmptyLists) {
  StructBuilder builder;
  EXPECT_EQ(Creator(builder.Struct).GetWriteSql(),
            "insert into `shop`.`orders` () \r\n  values () ");
}

// A format the server reads natively, in %-style or yyyy-style, keeps the bare parameter, as do
// auto detect and empty. Other formats are wrapped in str_to_date, with a yyyy-style format
// translated, so dd.mm.yyyy hh24:mi becomes %d.%m.%Y %H:%i.
TEST_F(SqlCreatorTest, DateColumnsGetAConversionCallOnlyForFormatsTheServerCannotRead) {
  struct Case {
    std::string Format;
    std::string ValueText;
  };
  const Case cases[] = {
      {"auto detect", ":p_D_0"},
      {"", ":p_D_0"},
      {"%Y-%m-%d %H:%i:%s", ":p_D_0"},
      {"yyyy-mm-dd hh24:mi:ss", ":p_D_0"},
      {"%d/%m/%Y", "str_to_date(:p_D_0,'%d/%m/%Y')"},
      {"dd.mm.yyyy hh24:mi", "str_to_date(:p_D_0,'%d.%m.%Y %H:%i')"},
  };
  for (const auto& c : cases) {
    StructBuilder builder;
    builder.Column("D", TFieldType::ftDateTime);
    builder.Struct.DateFormats.Set("D", c.Format);
    EXPECT_EQ(Creator(builder.Struct).Column(0).ValueText, c.ValueText) << c.Format;
  }
}

// RenderValue swaps the column's parameter for a literal chosen by class. For numbers, (15) gives
// 15, and empty text or an empty marker gives null. Text is quoted with quote, double quote, CR,
// LF and backslash escaped, and only empty text stays ''. For dates, 1900-01-01 becomes null while
// 0000-00-00 is kept. Hex blob text becomes a 0x literal. A NullValues entry matches regardless of
// case, but only the whole value.
TEST_F(SqlCreatorTest, RenderValueWritesLiteralsByColumnClass) {
  StructBuilder builder;
  builder.Column("n", TFieldType::ftInteger)
      .Column("t", TFieldType::ftWideString)
      .Column("d", TFieldType::ftDate)
      .Column("b", TFieldType::ftBlob)
      .Column("f", TFieldType::ftBoolean)
      .Column("e", TFieldType::ftDate)
      .Column("x", TFieldType::ftString);
  builder.Struct.DateFormats.Set("e", "%d/%m/%Y");
  builder.Struct.NullValues.Set("x", "NONE");
  TSqlCreator& creator = Creator(builder.Struct);
  struct Case {
    int Column;
    std::string Value;
    std::string Rendered;
  };
  const Case cases[] = {
      {0, "(15)", "15"},
      {0, "N/A", "null"},
      {0, "--", "null"},
      {0, "", "null"},
      {0, "-12", "-12"},
      {0, "123456789012", "123456789012"},
      {1, "it's \"a\"\r\nline\\", "'it\\'s \\\"a\\\"\\r\\nline\\\\'"},
      {1, "", "''"},
      {1, "null", "null"},
      {1, "(null)", "null"},
      {1, "𝄞 ok", "'𝄞 ok'"},
      {2, "1900-01-01", "null"},
      {2, "1900-01-02", "'1900-01-02'"},
      {2, "0000-00-00", "'0000-00-00'"},
      {3, "00FF7F", "0x00FF7F"},
      {3, "", "''"},
      {3, "not hex", "'not hex'"},
      {3, "null", "null"},
      {4, "1", "1"},
      {4, "", "null"},
      {5, "1900-01-01", "null"},
      {5, "31/12/2020", "str_to_date('31/12/2020','%d/%m/%Y')"},
      {6, "none", "null"},
      {6, "nonesuch", "'nonesuch'"},
  };
  for (const auto& c : cases) {
    // The template wraps the column's value text in parentheses, so text around the parameter,
    // such as a str_to_date call, must survive.
    const std::string valueText = creator.Column(c.Column).ValueText;
    EXPECT_EQ(creator.RenderValue("(" + valueText + ")", c.Column, c.Value), "(" + c.Rendered + ")")
        << c.Column << " " << c.Value;
  }
}

// Only the whole parameter is replaced, so rendering p_a_0 leaves p_a_0_1 alone even though it
// starts with the same text.
TEST_F(SqlCreatorTest, RenderValueReplacesOnlyTheWholeParameter) {
  StructBuilder builder;
  builder.Column("a", TFieldType::ftString).Column("a/b", TFieldType::ftString);
  TSqlCreator& creator = Creator(builder.Struct);
  ASSERT_EQ(creator.GetParamName(1), "p_a_0_1");
  std::string sql = creator.GetWriteSql();
  sql = creator.RenderValue(sql, 0, "x");
  EXPECT_EQ(sql, "insert into `shop`.`orders` (`a`,`a/b`) \r\n  values ('x',:p_a_0_1) ");
}

// Number text that is not a plain number throws rather than entering the statement.
TEST_F(SqlCreatorTest, NumberTextsThatAreNoNumbersFail) {
  StructBuilder builder;
  builder.Column("n", TFieldType::ftInteger);
  TSqlCreator& creator = Creator(builder.Struct);
  EXPECT_THROW(creator.RenderValue(":p_n_0", 0, "1; drop table x"), Error);
}

// LOAD DATA's escapes wherever the byte stands: alone, first, last, on either side of every
// 16-byte block and several in a row, in texts of every length up to three blocks.
TEST_F(SqlCreatorTest, LoadFieldsEscapeEverySpecialByteWhereverItStands) {
  StructBuilder builder;
  builder.Column("t", TFieldType::ftWideString);
  TSqlCreator& creator = Creator(builder.Struct);
  // Escaping written out byte by byte, to compare the creator's output against.
  const auto expected = [](const std::string& text) {
    std::string out;
    for (const char c : text) {
      switch (c) {
        case '\0':
          out += "\\0";
          break;
        case '\t':
          out += "\\t";
          break;
        case '\n':
          out += "\\n";
          break;
        case '\r':
          out += "\\r";
          break;
        case '\\':
          out += "\\\\";
          break;
        default:
          out += c;
      }
    }
    return out;
  };
  // Each special byte goes at every position of texts from 1 to 48 bytes, with a second copy two
  // bytes later when it fits, so escapes land at block edges and close together.
  for (const char special : {'\0', '\t', '\n', '\r', '\\'}) {
    for (size_t length = 1; length <= 48; ++length) {
      for (size_t at = 0; at < length; ++at) {
        std::string text(length, 'a');
        text[at] = special;
        if (at + 2 < length) text[at + 2] = special;
        // The prefix shows that AppendLoadField appends to out instead of replacing it.
        std::string out = "head|";
        creator.AppendLoadField(out, 0, text);
        ASSERT_EQ(out, "head|" + expected(text)) << int(special) << " " << length << " " << at;
      }
    }
  }
  std::string out;
  // Multibyte UTF-8 longer than a block holds no byte that needs escaping, so it must pass
  // unchanged.
  creator.AppendLoadField(out, 0, "Ωμέγα 😀 no escapes in these UTF-8 bytes at all, over 16");
  EXPECT_EQ(out, "Ωμέγα 😀 no escapes in these UTF-8 bytes at all, over 16");
}

// Null dates include empty text, the null markers, 1899-12-31 and 1900-01-01 with or without a
// zero time, and all-zero patterns with a time part or in other layouts. The bare 0000-00-00, a
// later day, a nonzero time and NULL with a trailing blank are not null.
TEST_F(SqlCreatorTest, NullDateTexts) {
  for (const char* text :
       {"", "null", "N/A", "n/a", "1899-12-31", "1899-12-31 00:00:00", "1900-01-01",
        "1900-01-01 00:00:00", "0000-00-00 00:00:00.0", "00-00-0000", "0/0/0 0:0:0.0"}) {
    EXPECT_TRUE(TSqlCreator::IsNullDateValue(text)) << text;
  }
  for (const char* text : {"0000-00-00", "1900-01-02", "NULL ", "1900-01-01 00:00:01"}) {
    EXPECT_FALSE(TSqlCreator::IsNullDateValue(text)) << text;
  }
}

// Without field types, a column with a date format is a date, one in NumericFields is numeric, and
// the rest are text. Numeric rendering drops thousands separators, while text keeps them inside
// quotes.
TEST_F(SqlCreatorTest, WithoutFieldTypesClassesComeFromFormatsAndNumericNames) {
  StructBuilder builder;
  builder.Column("d").Column("n").Column("t");
  builder.Struct.DateFormats.Set("d", "%d/%m/%Y");
  builder.Struct.NumericFields = {"n"};
  TSqlCreator& creator = Creator(builder.Struct);
  EXPECT_EQ(creator.Column(0).Class, TColumnClass::DateTime);
  EXPECT_EQ(creator.Column(1).Class, TColumnClass::Numeric);
  EXPECT_EQ(creator.Column(2).Class, TColumnClass::Text);
  EXPECT_EQ(creator.RenderValue(":p_n_0", 1, "1,234.5"), "1234.5");
  EXPECT_EQ(creator.RenderValue(":p_t_0", 2, "1,234.5"), "'1,234.5'");
}

// Hex text needs an even count of hex digits, and DecodeHex turns each pair into one byte. A plain
// number may have a sign, a leading dot and an exponent with digits, but not a hex prefix, a
// second dot or a trailing blank.
TEST_F(SqlCreatorTest, HexHelpers) {
  EXPECT_TRUE(IsHexText("00ff"));
  EXPECT_FALSE(IsHexText("0f0"));
  EXPECT_FALSE(IsHexText("zz"));
  EXPECT_EQ(DecodeHex("00FF41"), std::string("\0\xff"
                                             "A",
                                             3));
  for (const char* text : {"1", "-1.5", "+2e10", "3.4028235e+38", ".5"}) {
    EXPECT_TRUE(IsPlainNumberText(text)) << text;
  }
  for (const char* text : {"", "-", "1e", "1.2.3", "0x10", "1 "}) {
    EXPECT_FALSE(IsPlainNumberText(text)) << text;
  }
}

}  // namespace
}  // namespace ferrox
