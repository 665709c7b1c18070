/*
 * Resets and stamps the counters of one converter run and calls each hook only when one is
 * installed; StartStatus fires OnStart and EndStatus fires OnEnd.
 */
#include "engine/convert_status.h"

#include "platform/tick_counter.h"

namespace ferrox {
namespace {

void Fire(const TConvertStatus::Hook& hook, TConvertStatus& status) {
  if (hook) hook(status);
}

}  // namespace

void TConvertStatus::StartStatus() {
  ConvertedRows = 0;
  ErrorRows = 0;
  IgnoredRows = 0;
  FailureNote.clear();
  NotMatchedRows = 0;
  StopMessage.clear();
  LastError.clear();
  StartTime = static_cast<double>(GetTickCount());
  Fire(OnStart, *this);
}

void TConvertStatus::EndStatus() {
  EndTime = static_cast<double>(GetTickCount());
  Fire(OnEnd, *this);
}

double TConvertStatus::ElapsedMs() const { return static_cast<double>(GetTickCount()) - StartTime; }

// With 90 rows written, 5 skipped, 5 not matched and no errors, TotalRows becomes 100; any error
// row keeps the expected total.
void TConvertStatus::SettleTotal() {
  const long long handled = ConvertedRows + IgnoredRows + NotMatchedRows;
  if (handled != TotalRows && ErrorRows == 0) TotalRows = handled;
}

void TConvertStatus::FireRowError() { Fire(OnRowError, *this); }
void TConvertStatus::FireStopMessage() { Fire(OnStopMessage, *this); }
void TConvertStatus::FireRowDone() { Fire(OnRowDone, *this); }

}  // namespace ferrox
