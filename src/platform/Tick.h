// The tick counter: milliseconds from a steady clock, for elapsed times and rates.
#pragma once

#include <chrono>
#include <cstdint>

namespace tabulon {

inline uint64_t GetTickCount() {
  return static_cast<uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
          .count());
}

}  // namespace tabulon
