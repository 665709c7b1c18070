/*
 * Tests the field list that TDestOptions keeps for a target, using the fake target class so no
 * database is needed. Each field is added as a name, a format, a null-if text and a flag, either
 * as a detected field or as a stored field. The tests check which formats end up in FieldFormats,
 * how fields are read back by index, what IsSame compares, and that each PrepareConvert reaches
 * the writer.
 */
#include "options/dest_options.h"

#include <gtest/gtest.h>

#include "options/fake_session_classes.h"

namespace ferrox {
namespace {

using testing::TFakeDestOptions;

TEST(DestOptionsTest, DetectedFieldsKeepAFormatOnlyForDateColumns) {
  TFakeDestOptions options;
  // The constructor is expected to have created the writer already.
  ASSERT_NE(options.Writer(), nullptr);
  // The fake treats names starting with "d_" as date fields, so this detected field keeps its
  // format.
  options.AddDetectedField({"d_created", "yyyy-mm-dd", "", false});
  options.AddDetectedField({"amount", "#.##", "0", true});
  // An empty name is still added as a field (three fields in all), but its "yyyy" format is
  // dropped because "" is no date field.
  options.AddDetectedField({"", "yyyy", "", false});
  ASSERT_EQ(options.GetFieldCount(), 3);
  EXPECT_EQ(options.GetFieldFormat(0), "yyyy-mm-dd");
  EXPECT_EQ(options.GetFieldFormat(1), "");
  EXPECT_EQ(options.GetFieldNullIf(1), "0");
  EXPECT_EQ(options.GetFieldNullIf(0), "");
  EXPECT_FALSE(options.IsFieldFlagged(0));
  EXPECT_TRUE(options.IsFieldFlagged(1));
  // Formats are kept by field name, and only the date field's format was kept.
  EXPECT_EQ(options.FieldFormats.Count(), 1u);
  // Index 3 is past the three fields, so the lookup throws Error.
  EXPECT_THROW(options.GetFieldName(3), Error);
}

TEST(DestOptionsTest, StoredFieldsKeepEveryNonEmptyFormat) {
  TFakeDestOptions options;
  // Unlike detected fields, stored fields keep any non-empty format whatever the name; an empty
  // format is not stored at all.
  options.AddStoredField({"amount", "#.##", "", false});
  options.AddStoredField({"name", "", "", false});
  EXPECT_EQ(options.GetFieldFormat(0), "#.##");
  EXPECT_FALSE(options.FieldFormats.Contains("name"));
  options.ClearFields();
  EXPECT_EQ(options.GetFieldCount(), 0);
  EXPECT_TRUE(options.FieldFormats.Empty());
}

TEST(DestOptionsTest, IsSameComparesNamesFormatsAndNullIfs) {
  // Builds a freshly filled object on each call, so each variant below differs from the base in
  // exactly one thing.
  auto filled = [] {
    auto options = std::make_unique<TFakeDestOptions>();
    options->AddStoredField({"a", "yyyy", "NULL", true});
    options->AddStoredField({"b", "", "", false});
    return options;
  };
  auto base = filled();
  EXPECT_TRUE(base->IsSame(*filled()));

  auto otherFormat = filled();
  otherFormat->FieldFormats.Set("a", "dd");
  EXPECT_FALSE(base->IsSame(*otherFormat));
  auto otherNullIf = filled();
  otherNullIf->FieldNullIfs.Set("b", "-");
  EXPECT_FALSE(base->IsSame(*otherNullIf));
  auto otherOrder = filled();
  // Swapping the names changes only their order, and IsSame counts that as a difference.
  std::swap(otherOrder->FieldNames[0], otherOrder->FieldNames[1]);
  EXPECT_FALSE(base->IsSame(*otherOrder));
}

TEST(DestOptionsTest, PrepareConvertPreparesTheWriter) {
  TFakeDestOptions options;
  options.PrepareConvert();
  options.PrepareConvert();
  // Each PrepareConvert call prepares the writer again, so two calls give a count of two.
  EXPECT_EQ(options.PrepareWriterCount, 2);
}

}  // namespace
}  // namespace ferrox
