// The progress line: its texts, and what reaches a pipe, a pseudo-terminal or nothing at all.
#include "src/solver/progress.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <tuple>

namespace korvane::solver {
namespace {

using Show = ProgressLine::Show;

// One row: what a ProgressLine is built with, the count it is set to, and the exact text it must
// then give.
struct TextCase {
  const char* label;
  std::uint64_t total;
  // With a total, the plural follows the total (0/1 board, 3/5 boards); with none, it follows the
  // count. An empty noun gives a percentage.
  const char* noun;
  std::uint64_t done;
  const char* text;
};

class ProgressText : public ::testing::TestWithParam<TextCase> {};

TEST_P(ProgressText, SaysTheCountOrTheShare) {
  const TextCase& c = GetParam();
  ProgressLine line(c.label, c.total, c.noun, Show::never);
  line.set(c.done);
  EXPECT_EQ(line.text(), c.text);
}

// Bars have 30 cells and round down: 45 of 100 is 13.5 cells, so 13 are filled. A count past the
// total stays at 100%. In the last row, scaling the count in 64 bits before dividing would
// overflow.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProgressText,
    ::testing::Values(
        TextCase{"building", 100, "", 45, "building [#############.................] 45%"},
        TextCase{"building", 100, "", 250, "building [##############################] 100%"},
        TextCase{"", 5, "board", 3, "[##################............] 3/5 boards"},
        TextCase{"", 1, "board", 0, "[..............................] 0/1 board"},
        TextCase{"", 0, "board", 1, "1 board"},
        TextCase{"solving 3x3", 0, "board", 7, "solving 3x3 7 boards"},
        TextCase{"", UINT64_MAX, "", UINT64_MAX / 2, "[##############................] 49%"}));

// The two ends of a pipe, closed when the test ends.
struct Pipe {
  int fd[2] = {-1, -1};
  // Without O_NONBLOCK, read_all would wait forever on an empty pipe, since the write end stays
  // open in this process.
  Pipe() { EXPECT_EQ(::pipe2(fd, O_NONBLOCK), 0); }
  ~Pipe() {
    for (int f : fd) {
      if (f >= 0) ::close(f);
    }
  }
  // Drains what has been written since the last call; on an empty pipe read fails, which ends the
  // loop.
  std::string read_all() const {
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = ::read(fd[0], buffer, sizeof buffer)) > 0;) text.append(buffer, n);
    return text;
  }
};

TEST(ProgressLine, NothingReachesAPipeUnlessForced) {
  Pipe pipe;
  {
    // The inner scope destroys the line before the pipe is read, so output from its destructor
    // counts too.
    ProgressLine line("building", 100, "", Show::terminal, 0, pipe.fd[1]);
    line.update(0.5);
    line.update(1.0);
  }
  EXPECT_EQ(pipe.read_all(), "");
  {
    ProgressLine line("", 2, "board", Show::always, 0, pipe.fd[1]);
    line.advance(1);
    line.advance(1);  // the last count is drawn however soon it comes
  }
  // The closing "\r\x1b[K" comes from the destructor, as nothing here calls clear().
  EXPECT_EQ(pipe.read_all(),
            "\r[###############...............] 1/2 boards\x1b[K"
            "\r[##############################] 2/2 boards\x1b[K\r\x1b[K");
}

TEST(ProgressLine, DrawsOnATerminalAndClearsAtTheEnd) {
  int leader = -1, follower = -1;
  ASSERT_EQ(::openpty(&leader, &follower, nullptr, nullptr, nullptr), 0);
  {
    ProgressLine line("building", 100, "", Show::terminal, 0, follower);
    line.update(0.25);
    line.clear();
    line.clear();  // once only
  }
  {
    // A wait longer than the work: nothing is drawn.
    ProgressLine line("building", 100, "", Show::terminal, 3600, follower);
    line.update(1.0);
  }
  ::close(follower);
  // The follower must be closed by now: the leader blocks on read while it is open, and reads fail
  // once it is closed and drained.
  std::string shown;
  char buffer[4096];
  for (ssize_t n; (n = ::read(leader, buffer, sizeof buffer)) > 0;) shown.append(buffer, n);
  ::close(leader);
  EXPECT_EQ(shown, "\rbuilding [#######.......................] 25%\x1b[K\r\x1b[K");
}

TEST(ProgressLine, WaitComesFromTheEnvironment) {
  const char* saved = std::getenv("KORVANE_PROGRESS_AFTER");
  // Copied because setenv below may invalidate the pointer getenv returned.
  const std::string keep = saved ? saved : "";
  for (const auto& [text, seconds] : {std::tuple<const char*, double>{"0", 0.0},
                                      {"2.5", 2.5},
                                      {"-1", kProgressAfter},
                                      {"soon", kProgressAfter},
                                      {"inf", kProgressAfter},
                                      {"", kProgressAfter}}) {
    ::setenv("KORVANE_PROGRESS_AFTER", text, 1);
    EXPECT_EQ(progress_after(), seconds) << text;
  }
  // An unset variable is unset again, not left empty, so later tests see the environment as it
  // was.
  if (saved) {
    ::setenv("KORVANE_PROGRESS_AFTER", keep.c_str(), 1);
  } else {
    ::unsetenv("KORVANE_PROGRESS_AFTER");
  }
}

}  // namespace
}  // namespace korvane::solver
