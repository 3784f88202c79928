// Trigger durations of scheduled tasks as ISO 8601 texts ("P1DT1H0M", "PT1H30M",
// "PT45M"), the form task definitions store them in.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tabulon {

// Minutes as a duration: "P<d>DT<h>H<m>M" when there is at least a day,
// "PT<h>H<m>M" when there is at least an hour, else "PT<m>M".
// Negative minutes fail with "Invalid task duration: " + minutes + " minutes".
std::string MinutesToDuration(int64_t minutes);

// Minutes of a duration: the number just before a "D" between the leading "P" and
// the "T" counts 1440 each; after the "T" the number before an "H" counts 60 and
// the one before an "M" counts 1. A missing part counts 0, and a text that does not
// start with "P" reads as 0. Days are read from a text without "T" too ("P2D").
// A number too large to hold fails with "Invalid task duration: " + text.
int64_t DurationToMinutes(std::string_view text);

}  // namespace tabulon
