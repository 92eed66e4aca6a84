// The elapsed-time text.
#include "src/engine/elapsed.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "tests/engine/test_support.h"

namespace korvane::engine {
namespace {

struct ElapsedCase {
  Millis elapsed;
  const char* text;
};
void PrintTo(const ElapsedCase& c, std::ostream* os) {
  *os << c.text;
}

class FormatElapsed : public ::testing::TestWithParam<ElapsedCase> {};

TEST_P(FormatElapsed, CutsToWholeSeconds) {
  EXPECT_EQ(format_elapsed(GetParam().elapsed), GetParam().text);
}

// All bits set: the largest value of the unsigned Millis.
constexpr Millis kMaxMillis = ~Millis{0};

// 3,725,000 ms is 3,600,000 + 2 * 60,000 + 5 * 1,000, so 1:2:5; the fields are not padded with
// zeros. Hours do not roll over into days: 86,400,000 ms reads 24:0:0.
INSTANTIATE_TEST_SUITE_P(
    Table, FormatElapsed,
    ::testing::Values(ElapsedCase{0, "0:0:0"}, ElapsedCase{999, "0:0:0"},
                      ElapsedCase{1'000, "0:0:1"}, ElapsedCase{59'999, "0:0:59"},
                      ElapsedCase{60'000, "0:1:0"}, ElapsedCase{61'001, "0:1:1"},
                      ElapsedCase{3'599'999, "0:59:59"}, ElapsedCase{3'600'000, "1:0:0"},
                      ElapsedCase{3'725'000, "1:2:5"}, ElapsedCase{86'400'000, "24:0:0"},
                      ElapsedCase{360'000'000, "100:0:0"},
                      ElapsedCase{kMaxMillis, "94522879700260684295381835397713:23:31"}));

TEST(Duration, MeasuresFromStartMs) {
  PuzzleCore game = testing::solved_game(2);
  game.start_ms = unix_millis() - 3'725'000;
  EXPECT_EQ(duration(game), "1:2:5");  // unless this thread stalls for a second
  game.start_ms = unix_millis();
  EXPECT_EQ(duration(game), "0:0:0");
}

TEST(Duration, ClockSetBackBeforeStartReadsZero) {
  PuzzleCore game = testing::solved_game(2);
  // A start one hour ahead of now: Millis is unsigned, so a plain now - start would wrap round to
  // a huge duration; the text must be 0:0:0 instead. kMaxMillis below is the farthest start
  // possible.
  game.start_ms = unix_millis() + 3'600'000;
  EXPECT_EQ(duration(game), "0:0:0");
  game.start_ms = kMaxMillis;
  EXPECT_EQ(duration(game), "0:0:0");
}

}  // namespace
}  // namespace korvane::engine
