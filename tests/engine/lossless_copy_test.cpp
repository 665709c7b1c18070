// Every MySQL column type with its edge values survives a copy reader -> writer unchanged, with
// each strategy the MySQL writer uses.

#include <gtest/gtest.h>

#include "app/startup.h"
#include "dac/test_database.h"
#include "engine/db_reader.h"
#include "engine/db_writer.h"
#include "engine/register_engine_classes.h"
#include "engine/writer_test_support.h"
#include "log/log.h"
#include "log/log_appender.h"

namespace ferrox {
namespace {

using testing::NamedStrategyWriter;
using testing::RecordingRejectedRowHandler;
using testing::StructOfTable;
using testing::TestDatabase;

const char* const kColumns =
    "(id int primary key, ti tinyint, tiu tinyint unsigned, si smallint, siu smallint unsigned,"
    " mi mediumint, miu mediumint unsigned, i int, iu int unsigned, bi bigint,"
    " biu bigint unsigned, b1 tinyint(1), de decimal(65,30), f float, d double, bt bit(13),"
    " b64 bit(64), y year, dt date, tm time(6), dtm datetime(6), ts timestamp(6) null,"
    " c char(10), vc varchar(300), tx text, lt longtext, bn binary(8), vb varbinary(300),"
    " bl blob, lb longblob, e enum('a','b','c'), st set('x','y','z'), j json, g geometry,"
    " auto_zero int)";

const char* const kColumnNames[] = {"id", "ti",  "tiu", "si", "siu", "mi", "miu", "i",        "iu",
                                    "bi", "biu", "b1",  "de", "f",   "d",  "bt",  "b64",      "y",
                                    "dt", "tm",  "dtm", "ts", "c",   "vc", "tx",  "lt",       "bn",
                                    "vb", "bl",  "lb",  "e",  "st",  "j",  "g",   "auto_zero"};

const char* const kRows[] = {
    // Lower limits, zero dates, every byte value.
    "(1, -128, 0, -32768, 0, -8388608, 0, -2147483648, 0, -9223372036854775808, 0, -128,"
    " -99999999999999999999999999999999999.999999999999999999999999999999,"
    " -3.4028235e38, -1.7976931348623157e308, b'0', 0, 1901, '0000-00-00', '-838:59:59.000000',"
    " '0000-00-00 00:00:00', '0000-00-00 00:00:00', '', '', '', '', 0x0001020304050607, @bytes,"
    " @bytes, repeat(@bytes, 400), 'a', '', '[]', ST_GeomFromText('POINT(0 0)'), 0)",
    // Upper limits and 4-byte UTF-8.
    "(2, 127, 255, 32767, 65535, 8388607, 16777215, 2147483647, 4294967295,"
    " 9223372036854775807, 18446744073709551615, 127,"
    " 99999999999999999999999999999999999.999999999999999999999999999999,"
    " 3.4028235e38, 1.7976931348623157e308, b'1111111111111', 0xFFFFFFFFFFFFFFFF, 2155,"
    " '9999-12-31', '838:59:59.000000', '9999-12-31 23:59:59.999999',"
    " '2038-01-19 03:14:07.999999', '𝄞😀 Ünï', concat('𝄞😀 quote '' \" \\\\ ', char(13),"
    " char(10), char(0), char(26), ' end'), repeat('𝄞a', 20000), repeat('longtext 😀 ', 30000),"
    " 0xFFFEFDFCFBFAF9F8, reverse(@bytes), repeat(reverse(@bytes), 200), @bytes, 'c', 'x,y,z',"
    " '{\"a\": [1, 2.5, \"𝄞\"], \"b\": null}',"
    " ST_GeomFromText('POLYGON((0 0,10 0,10 10,0 10,0 0))'), 1)",
    // Values that need every digit: floats of 7 to 9 significant digits, small magnitudes,
    // fractions of seconds.
    "(3, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 5, 0.000000000000000000000000000001, 16777216,"
    " 2.2250738585072014e-308, b'1010101010101', 0x8000000000000001, 0000, '1000-01-01',"
    " '00:00:00.000001', '1000-01-01 00:00:00.000001', '1970-01-01 00:00:01.000000', 'a',"
    " 'null ', 'NULL ', ' ', 0x00, 0x00, 0x00, 0x00, 'b', 'y', '\"text\"',"
    " ST_GeomFromText('LINESTRING(1.5 2.25,3 4)'), -1)",
    "(4, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0, 1.5, 1.17549435e-38, 0.1, b'1', 1, 1999,"
    " '2020-02-29', '-00:00:00.000001', '2020-02-29 12:34:56.123456',"
    " '2021-06-01 12:00:00.000001', 'x', 'a\\\\b', '(nothing)', '--', '', '', '', '', 'a',"
    " 'x,z', '{}', ST_GeomFromText('POINT(1 2)'), 2)",
    "(5, -1, 3, -3, 5, -5, 7, -7, 9, -9, 11, 1, -0.5, 123.456789, 0.30000000000000004, b'0',"
    " 0, 2000, '2000-01-01', '100:00:00', '2000-01-01 00:00:00', '2000-01-01 00:00:00', 'y',"
    " '-', 'N/A', '(15)', '', '', '', '', 'b', 'x', 'true', ST_GeomFromText('POINT(-1 -2)'), 3)",
    "(6, null, null, null, null, null, null, null, null, null, null, null, null, null, null,"
    " null, null, null, null, null, null, null, null, null, null, null, null, null, null, null,"
    " null, null, null, null, null)",
    // Texts and dates that read like NULL markers are data when the source says they are not
    // NULL.
    "(7, null, null, null, null, null, null, null, null, null, null, null, null, null, null,"
    " null, null, null, '1900-01-01', null, '1899-12-31 00:00:00', null, 'null', '(null)',"
    " 'null', '(null)', null, null, null, null, null, null, 'null', null, null)",
};

class LosslessCopyTest : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    RegisterCoreClasses();
    RegisterEngineClasses();
  }
  TestDatabase db_{"lossless"};
};

TEST_P(LosslessCopyTest, EveryColumnTypeArrivesUnchanged) {
  TConnection& setup = db_.Connection();
  setup.ExecSQL("set session sql_mode='', time_zone='+00:00'");
  setup.ExecSQL(std::string("create table src ") + kColumns);
  setup.ExecSQL(std::string("create table dst ") + kColumns);
  setup.ExecSQL("set @bytes = unhex(concat_ws('', " + [] {
    std::string parts;
    for (int i = 0; i < 256; ++i) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "'%02X'", i);
      if (i > 0) parts += ",";
      parts += hex;
    }
    return parts;
  }() + "))");
  for (const char* row : kRows) setup.ExecSQL(std::string("insert into src values ") + row);

  // Source and target sessions in zones of their own: TIMESTAMP values must keep their instant.
  auto source = db_.NewConnection();
  auto target = db_.NewConnection();
  source->ExecSQL("set session time_zone='+05:00'");
  target->ExecSQL("set session time_zone='-03:00', sql_mode='TRADITIONAL'");

  TUniDBReader reader;
  reader.SetConnection(source.get());
  reader.SetSchemaName(db_.Schema());
  reader.SetTableName("src");
  reader.SetSQL("select * from `" + db_.Schema() + "`.`src`");
  auto structure = StructOfTable(*target, db_.Schema(), "dst", "Append");
  NamedStrategyWriter writer(GetParam());
  writer.SetConnection(target.get());
  writer.SetTableStruct(structure.get());
  RecordingRejectedRowHandler handler;
  writer.SetRejectedRowHandler(&handler);

  TMemoryLogAppender log;
  GetLogger("Global").AddAppender(&log);
  writer.SetNullsFromSource(reader.ProvidesNulls());
  writer.BeforeWork();
  long long rowNumber = 0;
  for (reader.Open(); reader.HasNext(); reader.Next()) {
    writer.SetSourceRowNumber(++rowNumber);
    writer.BeginRecord();
    for (int i = 0; i < reader.ColumnCount(); ++i) writer.SetValue(i, reader.Value(i));
    writer.Write();
  }
  reader.Close();
  writer.AfterWork();
  GetLogger("Global").RemoveAppender(&log);

  // Nothing was clipped or truncated on the way (the server would have warned).
  EXPECT_EQ(log.GetText().find("server Warning"), std::string::npos) << log.GetText();
  EXPECT_TRUE(handler.Rows.empty()) << handler.Rows.front().Error;
  EXPECT_EQ(writer.IgnoredRows(), 0);
  EXPECT_EQ(rowNumber, static_cast<long long>(std::size(kRows)));
  for (const char* column : kColumnNames) {
    const std::string same = setup.QueryScalar(
        std::string("select count(*) from src s join dst d on s.id = d.id where s.") + column +
        " <=> d." + column);
    EXPECT_EQ(same, std::to_string(std::size(kRows))) << column << " differs";
  }
  EXPECT_EQ(setup.QueryScalar("select count(*) from dst"), std::to_string(std::size(kRows)));
}

INSTANTIATE_TEST_SUITE_P(Strategies, LosslessCopyTest,
                         ::testing::Values("values_array", "one_by_one"));

}  // namespace
}  // namespace ferrox
