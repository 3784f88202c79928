/*
 * Implements the timing and end-of-run parts of TConvertStatus, plus ElapsedText for "hh:mm:ss"
 * display. Start zeroes the counters and texts before it takes StartTick and fires OnStart, so a
 * handler sees a clean status, and Elapsed measures from that tick.
 */
#include "engine/ConvertStatus.h"

#include <chrono>
#include <cmath>
#include <cstdio>

namespace tabulon {

double TConvertStatus::Now() {
  using namespace std::chrono;
  // A steady clock's epoch is arbitrary, so only differences between two Now values mean anything.
  return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

void TConvertStatus::Start() {
  ConvertedRows = 0;
  ErrorRows = 0;
  NotSavedRows = 0;
  SkippedRows = 0;
  NoKeyRows = 0;
  NoKeyLines.clear();
  Message.clear();
  ErrorMessage.clear();
  StartTick = Now();
  Fire(OnStart);
}

void TConvertStatus::Finish() {
  EndTick = Now();
  Fire(OnFinish);
}

void TConvertStatus::FixTotal() {
  // Only when no row failed: an estimate of 1000 with 987 converted and no errors becomes 987.
  if (ConvertedRows != TotalRows && ErrorRows == 0) TotalRows = ConvertedRows;
}

double TConvertStatus::Elapsed() const { return Now() - StartTick; }

std::string ElapsedText(double milliseconds) {
  if (milliseconds < 0) milliseconds = 0;
  int64_t ms = static_cast<int64_t>(milliseconds);
  int64_t h = ms / 3600000;
  int64_t rest = ms % 3600000;
  int64_t m = rest / 60000;
  // For 59999.6 ms: h is 0, rest is 59999, m is 0, and secondsPart is 59.9996, which rounds to 60
  // and is carried below to "00:01:00".
  double secondsPart = static_cast<double>(rest % 60000) / 1000.0 + (milliseconds - static_cast<double>(ms)) / 1000.0;
  int64_t s = static_cast<int64_t>(std::nearbyint(secondsPart));  // the default rounding mode: halves to even
  // A rest that rounds up to a whole minute carries over, so the text stays valid.
  if (s >= 60) {
    s -= 60;
    if (++m >= 60) {
      m -= 60;
      ++h;
    }
  }
  char buf[48];
  // "%.2lld" pads to at least two digits; hours past 99 simply widen the text.
  std::snprintf(buf, sizeof buf, "%.2lld:%.2lld:%.2lld", static_cast<long long>(h), static_cast<long long>(m),
                static_cast<long long>(s));
  return buf;
}

}  // namespace tabulon
