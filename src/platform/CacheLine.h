#pragma once

#include <cstddef>

namespace tabulon {

// While an import reads ahead, one thread converts values from settings that the
// other thread's objects hold, and that thread updates its counters at every row.
// A counter on the same cache line as a setting makes the line travel between the
// processors at every value; `alignas(kCacheLine)` on the first member of each
// group keeps them apart.
inline constexpr std::size_t kCacheLine = 64;

}  // namespace tabulon
