// Lets the window system process pending messages during long runs, so Stop and
// repainting work. The desktop installs the pump; the engine calls Pump() after
// every record and the pump runs at most every ~50 ms.
#pragma once

#include <functional>

namespace tabulon {

void SetMessagePump(std::function<void()> pump);
// Cheap enough per record: the clock is read every 64th call.
void PumpMessages();

}  // namespace tabulon
