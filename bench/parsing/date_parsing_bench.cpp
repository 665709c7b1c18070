// Per-value cost of the date work on the copy path: detecting a text's format and normalising a
// text for the server, for the common ISO layouts and a few costlier ones.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "parsing/date_format_detector.h"
#include "parsing/mysql_date_format_parser.h"
#include "platform/locale_info.h"

namespace {

struct Layout {
  const char* Name;
  const char* Text;
  const char* Format;  // in MySQL notation, as a field map holds it
};

const Layout kLayouts[] = {
    {"iso_date", "2021-03-04", "%Y-%m-%d"},
    {"iso_datetime", "2021-03-04 05:06:07", "%Y-%m-%d %H:%i:%s"},
    {"iso_datetime_fraction", "2021-03-04 05:06:07.123456", "%Y-%m-%d %H:%i:%s.%f"},
    {"iso_t_zulu", "2021-03-04T05:06:07.123Z", "%Y-%m-%dT%H:%i:%s.%fZ"},
    {"rfc_weekday_zone", "Thu, 04 Mar 2021 05:06:07 +0800", "dy, dd mon yyyy hh24:mi:ss TZR"},
    {"excel_datetime", "44197.25", "Excel DateTime"},
};

void DetectFormat(benchmark::State& state) {
  const Layout& layout = kLayouts[state.range(0)];
  ferrox::TDateFormatDetector detector;
  for (auto _ : state) benchmark::DoNotOptimize(detector.DetectFormat(layout.Text));
  state.SetLabel(layout.Name);
  state.SetItemsProcessed(state.iterations());
}

void NormalizeDateText(benchmark::State& state) {
  const Layout& layout = kLayouts[state.range(0)];
  ferrox::TMysqlDateFormatParser parser(ferrox::CurrentLocale());
  for (auto _ : state)
    benchmark::DoNotOptimize(parser.NormalizeDateText(layout.Text, layout.Format));
  state.SetLabel(layout.Name);
  state.SetItemsProcessed(state.iterations());
}

void NormalizeDetectPerRecord(benchmark::State& state) {
  const Layout& layout = kLayouts[state.range(0)];
  ferrox::TMysqlDateFormatParser parser(ferrox::CurrentLocale());
  for (auto _ : state) {
    benchmark::DoNotOptimize(parser.NormalizeDateText(layout.Text, "detect per record"));
  }
  state.SetLabel(layout.Name);
  state.SetItemsProcessed(state.iterations());
}

constexpr int kLayoutCount = static_cast<int>(sizeof(kLayouts) / sizeof(kLayouts[0]));

BENCHMARK(DetectFormat)->DenseRange(0, kLayoutCount - 1);
BENCHMARK(NormalizeDateText)->DenseRange(0, kLayoutCount - 1);
BENCHMARK(NormalizeDetectPerRecord)->DenseRange(0, kLayoutCount - 1);

}  // namespace

BENCHMARK_MAIN();
