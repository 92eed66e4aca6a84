// Conversion of wall-clock readings to milliseconds, and the fault for readings before 1970.
#include "src/engine/clock.h"

#include <gtest/gtest.h>
#include <time.h>

#include <cstdint>
#include <cstdlib>
#include <limits>
#include <ostream>
#include <string>

#include "src/engine/game.h"
#include "tests/engine/test_support.h"

namespace korvane::engine {
namespace {

using testing::fault_text;

struct Reading {
  std::int64_t seconds;
  std::int64_t nanoseconds;
  Millis millis;
};
// GoogleTest finds PrintTo by argument-dependent lookup and shows the case with it in failure
// messages, instead of dumping the struct's bytes.
void PrintTo(const Reading& r, std::ostream* os) {
  *os << r.seconds << " s " << r.nanoseconds << " ns";
}

class MillisFromClock : public ::testing::TestWithParam<Reading> {};

TEST_P(MillisFromClock, DropsTheFractionOfAMillisecond) {
  EXPECT_TRUE(millis_from_clock(GetParam().seconds, GetParam().nanoseconds) == GetParam().millis);
}

// 1 s and 999,999,999 ns give 1 * 1000 + 999 = 1,999: the remaining 999,999 ns are cut, not
// rounded up to 2,000. The last row is the largest reading: its seconds times 1000 no longer fit
// in 64 bits, so the product must be taken in the wider Millis.
INSTANTIATE_TEST_SUITE_P(
    Readings, MillisFromClock,
    ::testing::Values(Reading{0, 0, 0}, Reading{0, 999'999, 0}, Reading{0, 1'000'000, 1},
                      Reading{1, 999'999'999, 1'999},
                      Reading{1'700'000'000, 123'456'789, Millis{1'700'000'000'123}},
                      Reading{std::numeric_limits<std::int64_t>::max(), 999'999'999,
                              Millis{std::numeric_limits<std::int64_t>::max()} * 1000 + 999}));

struct EarlyReading {
  std::int64_t seconds;
  std::int64_t nanoseconds;
  const char* how_far;
};
void PrintTo(const EarlyReading& r, std::ostream* os) {
  *os << r.seconds << " s " << r.nanoseconds << " ns";
}

class MillisFromClockBefore1970 : public ::testing::TestWithParam<EarlyReading> {};

TEST_P(MillisFromClockBefore1970, FaultsWithTheDistance) {
  const EarlyReading& r = GetParam();
  EXPECT_EQ(fault_text([&] { millis_from_clock(r.seconds, r.nanoseconds); }),
            std::string("Time went backwards: the clock reads ") + r.how_far +
                " before 1970-01-01 00:00:00 UTC");
}

// Nanoseconds count forward from the second, also below zero: -2 s and 500,000,000 ns is -1.5 s,
// hence 1.5 s before 1970. The last row has a distance of 2^63, one more than std::int64_t can
// hold, so negating the seconds in that type would overflow.
INSTANTIATE_TEST_SUITE_P(Readings, MillisFromClockBefore1970,
                         ::testing::Values(EarlyReading{-1, 0, "1 s"},
                                           EarlyReading{-2, 500'000'000, "1.5 s"},
                                           EarlyReading{-1, 999'999'999, "0.000000001 s"},
                                           EarlyReading{-1, 1, "0.999999999 s"},
                                           EarlyReading{-86'400, 0, "86400 s"},
                                           EarlyReading{std::numeric_limits<std::int64_t>::min(), 0,
                                                        "9223372036854775808 s"}));

TEST(MillisFromClock, FaultsOnNanosecondsOutOfRange) {
  // The two values next to the valid range 0 to 999,999,999; a full 1,000,000,000 is refused and
  // not carried over into a second.
  for (std::int64_t ns : {std::int64_t{-1}, std::int64_t{1'000'000'000}}) {
    EXPECT_EQ(fault_text([&] { millis_from_clock(0, ns); }),
              "invalid clock reading: nanoseconds out of range");
  }
}

TEST(UnixMillis, ReadsTheRealtimeClock) {
  timespec before{};
  clock_gettime(CLOCK_REALTIME, &before);
  const Millis now = unix_millis();
  timespec after{};
  clock_gettime(CLOCK_REALTIME, &after);
  // Two readings of the same clock enclose the one under test. Equality is allowed because all
  // three can fall in one millisecond; the test relies on the clock not being set back in between.
  EXPECT_TRUE(millis_from_clock(before.tv_sec, before.tv_nsec) <= now);
  EXPECT_TRUE(now <= millis_from_clock(after.tv_sec, after.tv_nsec));
}

// Run by CTest under faketime with the clock set before 1970 (KORVANE_CLOCK_BEFORE_1970 set).
TEST(UnixMillisBefore1970, FaultsWhenTheClockIsBefore1970) {
  if (std::getenv("KORVANE_CLOCK_BEFORE_1970") == nullptr) {
    GTEST_SKIP() << "needs the clock set before 1970 (run under faketime)";
  }
  const std::string text = fault_text([] { unix_millis(); });
  // The distance depends on the clock, so only the start is compared: rfind with position 0 can
  // match nowhere but at index 0.
  EXPECT_EQ(text.rfind("Time went backwards: the clock reads ", 0), 0u) << text;
  const std::string from_new_game = fault_text([] { new_game(3); });
  EXPECT_EQ(from_new_game.rfind("Time went backwards: the clock reads ", 0), 0u) << from_new_game;
}

}  // namespace
}  // namespace korvane::engine
