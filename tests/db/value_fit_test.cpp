// What a target column does to a value it takes without an error: round, cut or pad it, or
// store it as it is.
#include "db/value_fit.h"

#include <gtest/gtest.h>

namespace ferrox {
namespace {

struct FitCase {
  const char* ColumnType;
  const char* Value;
  bool Changed;
};

void PrintTo(const FitCase& c, std::ostream* out) {
  *out << c.ColumnType << " <- '" << c.Value << "'";
}

class ValueFit : public ::testing::TestWithParam<FitCase> {};

TEST_P(ValueFit, TellsAChangedValueFromOneStoredAsItIs) {
  const FitCase& c = GetParam();
  const std::string change = TValueFit(c.ColumnType).Change(c.Value);
  EXPECT_EQ(!change.empty(), c.Changed) << change;
}

INSTANTIATE_TEST_SUITE_P(
    Columns, ValueFit,
    ::testing::Values(
        // Decimal places beyond the scale round; zeros beyond it do not.
        FitCase{"decimal(10,2)", "1.005", true}, FitCase{"decimal(10,2)", "1.250", false},
        FitCase{"decimal(10,2)", "-12.5", false}, FitCase{"decimal(10,2)", "1e-5", true},
        FitCase{"decimal(10,0)", "7.5", true},
        FitCase{"decimal(65,30)", "0.000000000000000000000000000001", false},
        FitCase{"int(11)", "15", false}, FitCase{"int(11)", "1.0", false},
        FitCase{"bigint(20) unsigned", "1.5", true},
        // FLOAT: a value it holds, or that it reads back as at the value's own digits, stays.
        FitCase{"float", "0.5", false}, FitCase{"float", "0.1", false},
        FitCase{"float", "0.100000001", false}, FitCase{"float", "16777216", false},
        FitCase{"float", "16777217", true}, FitCase{"float", "1.2345678901", true},
        FitCase{"float", "3.40282347e+38", false},
        // DOUBLE: at most 17 digits of its own.
        FitCase{"double", "0.30000000000000004", false},
        FitCase{"double", "9007199254740993", true},
        FitCase{"double", "0.123456789012345678901", true},
        // Fractional seconds beyond the column's digits are cut; a DATE drops the time.
        FitCase{"datetime", "2024-01-01 10:00:00.123456", true},
        FitCase{"datetime", "2024-01-01 10:00:00.000000", false},
        FitCase{"datetime(6)", "2024-01-01 10:00:00.123456", false},
        FitCase{"time(3)", "10:00:00.500", false}, FitCase{"time", "10:00:00.500", true},
        FitCase{"time", "-838:59:59", false},
        FitCase{"timestamp(2)", "2024-01-01 10:00:00.125", true},
        FitCase{"date", "2024-01-01 10:00:00", true}, FitCase{"date", "2024-01-01", false},
        FitCase{"date", "2024-01-01 00:00:00", false},
        // Trailing spaces: CHAR drops them, VARCHAR cuts those beyond its length.
        FitCase{"char(5)", "ab ", true}, FitCase{"char(5)", "ab", false},
        FitCase{"varchar(5)", "abcde   ", true}, FitCase{"varchar(5)", "abc  ", false},
        FitCase{"varchar(3)", "äöü ", true}, FitCase{"varchar(4)", "äöü ", false},
        // BINARY pads with zero bytes.
        FitCase{"binary(4)", "ab", true}, FitCase{"binary(2)", "ab", false},
        // Texts a number column reads otherwise, and other types, are the server's to judge.
        FitCase{"decimal(10,2)", "abc", false}, FitCase{"text", "abc   ", false},
        FitCase{"varbinary(4)", "a", false}, FitCase{"enum('a','b')", "a", false}));

}  // namespace
}  // namespace ferrox
