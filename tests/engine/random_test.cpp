// The random generator: its sequence, unbiased draws, per-thread seeding and fork reseeding.
#include "src/engine/random.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "src/engine/game.h"
#include "tests/engine/test_support.h"

namespace korvane::engine {
namespace {

using testing::fault_text;

// From state {1, 2, 3, 4} the first output comes from the second word: 2 * 5 = 10, rotated left by
// 7 is 1280, times 9 is 11520. The state step turns that word into 2 ^ (3 ^ 1) = 0, so the second
// output is 0.
TEST(Random, FollowsXoshiro256StarStar) {
  Random rng({1, 2, 3, 4});
  for (std::uint64_t expected : {11520ull, 0ull, 1509978240ull, 1215971899390074240ull,
                                 1216172134540287360ull, 607988272756665600ull}) {
    EXPECT_EQ(rng.next(), expected);
  }
}

TEST(Random, QuarterDrawsAreTheTopTwoBits) {
  Random a({5, 6, 7, 8});
  Random b({5, 6, 7, 8});
  // Two generators with equal state stay in step only if uniform_below(4) takes exactly one output
  // per draw.
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(a.uniform_below(4), b.next() >> 62);
}

TEST(Random, FillBelowFourTakesTwoBitsAtATimeFromTheTop) {
  Random rng({5, 6, 7, 8});
  Random replay({5, 6, 7, 8});
  std::array<std::uint8_t, 70> draws{};
  rng.fill_below_4(draws.data(), draws.size());
  std::uint64_t output = 0;
  for (std::size_t i = 0; i < draws.size(); ++i) {
    // A new output is due at draws 0, 32 and 64, since 64 bits hold 32 two-bit draws.
    if (i % 32 == 0) output = replay.next();
    ASSERT_EQ(draws[i], output >> 62) << i;
    output <<= 2;
  }
  // The last 6 draws use 12 bits of the third output and the other 52 are dropped, so both
  // generators now stand at the fourth.
  EXPECT_EQ(rng.next(), replay.next()) << "three outputs make 70 draws";
}

TEST(Random, DrawsStayInRangeAndCoverIt) {
  Random rng({9, 10, 11, 12});
  // Bound 1 leaves only 0. The last bound is just over half the 64-bit range, where a plain
  // remainder would make all but two results twice as likely.
  for (std::uint64_t bound : {1ull, 2ull, 3ull, 4ull, 7ull, 1000ull, (1ull << 63) + 1}) {
    std::uint64_t seen_max = 0;
    for (int i = 0; i < 2000; ++i) {
      const std::uint64_t draw = rng.uniform_below(bound);
      ASSERT_LT(draw, bound);
      seen_max = std::max(seen_max, draw);
    }
    // 2000 draws all but surely reach the top of a bound up to 7, but would miss 999 about one
    // time in seven.
    if (bound <= 7) {
      EXPECT_EQ(seen_max, bound - 1);
    }
  }
}

TEST(Random, QuarterDrawsAreEvenlySpread) {
  Random rng({13, 14, 15, 16});
  std::array<int, 4> counts{};
  std::array<int, 4> filled{};
  constexpr int kDraws = 400'000;
  for (int i = 0; i < kDraws; ++i) ++counts[rng.uniform_below(4)];
  std::vector<std::uint8_t> draws(kDraws);
  rng.fill_below_4(draws.data(), draws.size());
  for (std::uint8_t draw : draws) ++filled[draw];
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(counts[i], kDraws / 4, kDraws / 100);  // ~ 12 sigma
    EXPECT_NEAR(filled[i], kDraws / 4, kDraws / 100);
  }
}

TEST(ThreadRandom, IsPerThread) {
  std::uint64_t mine = thread_random().next();
  std::uint64_t theirs = 0;
  std::thread([&] { theirs = thread_random().next(); }).join();
  EXPECT_NE(mine, theirs);
  EXPECT_EQ(&thread_random(), &thread_random());
}

// Entropy sources the tests install in place of getrandom(2).
ssize_t failing_source(void*, std::size_t, unsigned) {
  errno = ENOSYS;
  return -1;
}

std::atomic<int> g_calls{0};
ssize_t interrupted_then_byte_by_byte(void* buffer, std::size_t length, unsigned) {
  // fetch_add returns the old count, so only the first call after a reset is interrupted.
  if (g_calls.fetch_add(1) == 0) {
    errno = EINTR;
    return -1;
  }
  // The byte is the call count, 2 on the second call, so the 32 seed bytes are 2 to 33 and never
  // the all-zero state, which xoshiro cannot leave.
  static_cast<unsigned char*>(buffer)[0] = static_cast<unsigned char>(g_calls.load());
  return length > 0 ? 1 : 0;
}

class EntropySourceTest : public ::testing::Test {
 protected:
  // Runs even when an assertion fails, so no installed source reaches a later test.
  void TearDown() override { set_entropy_source(nullptr); }
};

TEST_F(EntropySourceTest, FailureIsTheSeedingFault) {
  set_entropy_source(failing_source);
  std::string from_thread_random, from_new_game;
  // Fresh threads: their generators are not seeded yet.
  std::thread([&] { from_thread_random = fault_text([] { thread_random(); }); }).join();
  std::thread([&] { from_new_game = fault_text([] { new_game(3); }); }).join();
  const std::string expected =
      "cannot initialise the thread's random generator: Function not implemented";
  EXPECT_EQ(from_thread_random, expected);
  EXPECT_EQ(from_new_game, expected);
}

TEST_F(EntropySourceTest, RetriesInterruptsAndShortReads) {
  g_calls = 0;
  set_entropy_source(interrupted_then_byte_by_byte);
  std::thread([] { thread_random().next(); }).join();
  EXPECT_EQ(g_calls.load(), 1 + 32);  // one EINTR, then 32 seed bytes one at a time
}

// The scramble log of a game made in a forked child, read back through a pipe.
std::string scramble_in_child() {
  int fds[2];
  if (pipe(fds) != 0) return "pipe failed";
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    const std::string cmds = new_game(4).cmds;
    const bool ok = write(fds[1], cmds.data(), cmds.size()) == static_cast<ssize_t>(cmds.size());
    // _exit skips the exit handlers and the flush of buffered output that the child copied from
    // the test runner.
    _exit(ok ? 0 : 1);
  }
  // Until the parent drops its own write end, read would never report end of file.
  close(fds[1]);
  std::string cmds;
  char buffer[512];
  for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) cmds.append(buffer, n);
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  return cmds;
}

TEST(ThreadRandom, ForkedChildrenDoNotRepeatTheParent) {
  new_game(4);  // the parent's generator exists before the forks
  // Both children start from the same copied state, as the parent draws nothing in between;
  // without reseeding their logs would be equal.
  const std::string first = scramble_in_child();
  const std::string second = scramble_in_child();
  const std::string parent = new_game(4).cmds;
  // Sizes are checked first, because a cut-off log would also pass as different.
  ASSERT_EQ(first.size(), 1000u);
  ASSERT_EQ(second.size(), 1000u);
  EXPECT_NE(first, second);
  EXPECT_NE(first, parent);
  EXPECT_NE(second, parent);
}

}  // namespace
}  // namespace korvane::engine
