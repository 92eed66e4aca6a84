// The wall clock as whole milliseconds since 1970-01-01 00:00:00 UTC.
#ifndef KORVANE_ENGINE_CLOCK_H_
#define KORVANE_ENGINE_CLOCK_H_

#include <cstdint>
#include <source_location>

#include "src/engine/uint128.h"

namespace korvane::engine {

// A count of milliseconds; 128 bits wide, so no reading of a 64-bit clock overflows it.
using Millis = UInt128;

// Converts a CLOCK_REALTIME reading (seconds and nanoseconds since the epoch, nanoseconds in
// 0..999999999) to whole milliseconds, dropping any fraction. A reading before the epoch raises
// the fault "Time went backwards: ..." that says how far before 1970 the clock reads.
Millis millis_from_clock(std::int64_t seconds, std::int64_t nanoseconds);

// Reads the system's wall clock (UTC) and converts it with millis_from_clock.
Millis unix_millis();

}  // namespace korvane::engine

#endif  // KORVANE_ENGINE_CLOCK_H_
