/*
 * Runs one installed pump callback from PumpMessages, only on every 64th call and only once 50
 * ticks have passed since it last ran.
 */
#include "engine/MessagePump.h"

#include "platform/Tick.h"

namespace tabulon {

namespace {
std::function<void()>& Pump() {
  static std::function<void()> pump;
  return pump;
}
unsigned calls = 0;
uint64_t last = 0;
}  // namespace

void SetMessagePump(std::function<void()> pump) { Pump() = std::move(pump); }

void PumpMessages() {
  if (!Pump() || (++calls & 63) != 0) return;
  uint64_t now = GetTickCount();
  if (now - last < 50) return;
  last = now;
  Pump()();
}

}  // namespace tabulon
