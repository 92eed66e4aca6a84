// The wall clock in whole milliseconds since the epoch.
#include "src/engine/clock.h"

#include <time.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "src/engine/decimal.h"
#include "src/engine/fault.h"

namespace korvane::engine {
namespace {

constexpr std::int64_t kNanosPerSecond = 1'000'000'000;

// "<seconds>[.<fraction>] s" for a distance of `nanos` nanoseconds, trailing zeros dropped.
std::string seconds_text(UInt128 nanos) {
  std::string whole = format_decimal(nanos / kNanosPerSecond);
  auto fraction = static_cast<std::uint32_t>(nanos % kNanosPerSecond);
  if (fraction != 0) {
    char digits[10] = "000000000";
    for (int i = 8; i >= 0; --i) {
      digits[i] = static_cast<char>('0' + fraction % 10);
      fraction /= 10;
    }
    int last = 8;
    while (digits[last] == '0') --last;
    whole += '.';
    whole.append(digits, static_cast<std::size_t>(last + 1));
  }
  whole += " s";
  return whole;
}

}  // namespace

Millis millis_from_clock(std::int64_t seconds, std::int64_t nanoseconds) {
  check(nanoseconds >= 0 && nanoseconds < kNanosPerSecond,
        "invalid clock reading: nanoseconds out of range");
  if (seconds < 0) {
    // The reading is seconds + nanoseconds/1e9 with seconds negative; its distance before the
    // epoch is |seconds|*1e9 - nanoseconds nanoseconds.
    std::uint64_t whole_seconds = 0 - static_cast<std::uint64_t>(seconds);  // |seconds|, wraps
    const UInt128 before =
        static_cast<UInt128>(whole_seconds) * kNanosPerSecond - static_cast<UInt128>(nanoseconds);
    raise_fault("Time went backwards: the clock reads " + seconds_text(before) +
                " before 1970-01-01 00:00:00 UTC");
  }
  return static_cast<Millis>(seconds) * 1000 + static_cast<Millis>(nanoseconds / 1'000'000);
}

Millis unix_millis() {
  timespec now{};
  if (clock_gettime(CLOCK_REALTIME, &now) != 0) {
    char message[256];
    raise_fault(std::string("cannot read the wall clock: ") +
                strerror_r(errno, message, sizeof message));
  }
  return millis_from_clock(static_cast<std::int64_t>(now.tv_sec),
                           static_cast<std::int64_t>(now.tv_nsec));
}

}  // namespace korvane::engine
