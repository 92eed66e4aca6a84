// The Fault signal, the bounds message and the fault report written to fd 2.
#include "src/engine/fault.h"

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "src/engine/grid.h"
#include "tests/engine/test_support.h"

// POSIX leaves the declaration of environ to the program; run_probe walks it to build the probe's
// environment.
extern char** environ;

namespace korvane::engine {
namespace {

using testing::fault_text;

TEST(BoundsMessage, NamesLengthAndIndex) {
  // The two extremes: a length of zero and the largest 64-bit index, which must print as an
  // unsigned number and not as -1.
  EXPECT_EQ(bounds_message(0, std::numeric_limits<std::uint64_t>::max()),
            "index out of bounds: the len is 0 but the index is 18446744073709551615");
  EXPECT_EQ(bounds_message(3, 3), "index out of bounds: the len is 3 but the index is 3");
}

TEST(RaiseFault, ThrowsFaultWithTheText) {
  EXPECT_EQ(fault_text([] { raise_fault("broken invariant"); }), "broken invariant");
  EXPECT_EQ(fault_text([] { raise_fault(""); }), "");
}

TEST(Check, RaisesOnlyWhenTheConditionFails) {
  EXPECT_NO_THROW(check(true, "unused"));
  EXPECT_EQ(fault_text([] { check(false, "condition failed"); }), "condition failed");
}

TEST(CheckedAccess, FaultsOutsideTheGrid) {
  Grid grid = {{1, 2}, {3, 0}};
  EXPECT_EQ(row_at(grid, 1)[0], 3);
  EXPECT_EQ(cell_at(row_at(grid, 0), 1), 2);
  // An index equal to the length is the first one refused: rows 0 and 1 exist, so 2 faults.
  EXPECT_EQ(fault_text([&] { row_at(grid, 2); }),
            "index out of bounds: the len is 2 but the index is 2");
  // The low 32 bits of 2^40 are all zero, so an index narrowed to 32 bits would turn into 0 and
  // wrongly pass.
  EXPECT_EQ(fault_text([&] { cell_at(row_at(grid, 0), std::uint64_t{1} << 40); }),
            "index out of bounds: the len is 2 but the index is 1099511627776");
  // Goes through a const reference, so row_at has to accept a const grid and check it the same
  // way.
  const Grid& view = grid;
  EXPECT_EQ(fault_text([&] { row_at(view, std::numeric_limits<std::uint64_t>::max()); }),
            "index out of bounds: the len is 2 but the index is 18446744073709551615");
}

struct ProbeRun {
  // Stays -1 when the probe could not be started; exited_cleanly rejects that value, so a failed
  // spawn fails the test.
  int status = -1;
  std::vector<std::string> positions;  // "line:column" of each fault raised, in order
  std::string report;                  // everything written to fd 2
};

// A file that cannot be opened reads as the empty string, so a lost capture shows up as a mismatch
// in the caller's comparison.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Runs the probe program with `scenario`, its stdout and stderr captured in files.
ProbeRun run_probe(const char* scenario, bool backtrace = false) {
  // mkstemp writes the chosen name over the X's, so these must be writable arrays; afterwards they
  // name the files to read back and unlink.
  char out_path[] = "/tmp/korvane-probe-out-XXXXXX";
  char err_path[] = "/tmp/korvane-probe-err-XXXXXX";
  const int out_fd = mkstemp(out_path);
  const int err_fd = mkstemp(err_path);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The duplications happen in the child only, so the test's own stdout and stderr are untouched.
  posix_spawn_file_actions_adddup2(&actions, out_fd, STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, err_fd, STDERR_FILENO);

  std::vector<std::string> env_text;
  for (char** e = environ; *e != nullptr; ++e) {
    // An inherited setting would change the reports under test. The "=" in the prefix keeps
    // variables whose names merely start the same way.
    if (std::string_view(*e).starts_with("KORVANE_BACKTRACE=")) continue;
    env_text.emplace_back(*e);
  }
  if (backtrace) env_text.emplace_back("KORVANE_BACKTRACE=1");
  // The pointers refer to the buffers inside env_text, so that vector must be complete first: a
  // later emplace_back could move the strings and leave these dangling.
  std::vector<char*> env;
  for (std::string& e : env_text) env.push_back(e.data());
  env.push_back(nullptr);

  // argv needs writable char pointers, which the string copies provide.
  std::string program = KORVANE_FAULT_PROBE;
  std::string arg = scenario;
  char* argv[] = {program.data(), arg.data(), nullptr};
  ProbeRun run;
  pid_t pid = -1;
  // posix_spawn returns 0 on success. After a failure pid names no child, so there is nothing to
  // wait for.
  if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, env.data()) == 0) {
    waitpid(pid, &run.status, 0);
  }
  posix_spawn_file_actions_destroy(&actions);
  close(out_fd);
  close(err_fd);
  // The captures are files and not pipes, so the probe cannot block on a full pipe while waitpid
  // runs, and reading can wait until it has ended.
  std::istringstream positions(read_file(out_path));
  // Takes one entry per stdout line, whatever it holds: the unmapped-file scenario prints a file
  // name first and its position second.
  for (std::string line; std::getline(positions, line);) run.positions.push_back(line);
  run.report = read_file(err_path);
  unlink(out_path);
  unlink(err_path);
  return run;
}

constexpr char kHint[] =
    "note: run with KORVANE_BACKTRACE=1 to show a stack trace of the faulting thread\n";

// Builds the first line of a report; the fault's own text follows on the next line.
std::string report_head(const std::string& thread, const std::string& position) {
  return "korvane: internal fault in thread '" + thread +
         "' at tests/engine/fault_report_probe.cpp:" + position + "\n";
}

bool exited_cleanly(int status) {
  // WEXITSTATUS has a meaning only after a normal exit, hence the order of the two tests.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(FaultReport, TwoFaultsWriteTwoReportsWithTheHintOnce) {
  const ProbeRun run = run_probe("two-faults");
  ASSERT_TRUE(exited_cleanly(run.status)) << run.report;
  // Fatal, because the next statement indexes both positions.
  ASSERT_EQ(run.positions.size(), 2u);
  // Comparing the whole output pins the hint to the first report and rules out a second one.
  EXPECT_EQ(run.report, report_head("main", run.positions[0]) + "first fault\n" + kHint +
                            report_head("main", run.positions[1]) + "second fault\n");
}

struct ThreadCase {
  const char* scenario;
  const char* thread;
  const char* text;
};
// GoogleTest finds this overload by argument-dependent lookup and shows the scenario name for a
// failing parameter.
void PrintTo(const ThreadCase& c, std::ostream* os) {
  *os << c.scenario;
}

class FaultReportThread : public ::testing::TestWithParam<ThreadCase> {};

TEST_P(FaultReportThread, NamesTheThread) {
  const ProbeRun run = run_probe(GetParam().scenario);
  ASSERT_TRUE(exited_cleanly(run.status)) << run.report;
  ASSERT_EQ(run.positions.size(), 1u);
  EXPECT_EQ(run.report,
            report_head(GetParam().thread, run.positions[0]) + GetParam().text + "\n" + kHint);
}

INSTANTIATE_TEST_SUITE_P(
    Threads, FaultReportThread,
    ::testing::Values(ThreadCase{"named-thread", "solver-7", "in a named thread"},
                      ThreadCase{"unnamed-thread", "<unnamed>", "in an unnamed thread"}));

TEST(FaultReport, BacktraceReplacesTheHint) {
  const ProbeRun run = run_probe("two-faults", /*backtrace=*/true);
  ASSERT_TRUE(exited_cleanly(run.status)) << run.report;
  ASSERT_EQ(run.positions.size(), 2u);
  const std::string first =
      report_head("main", run.positions[0]) + "first fault\n" + "stack backtrace:\n";
  const std::string second =
      report_head("main", run.positions[1]) + "second fault\n" + "stack backtrace:\n";
  EXPECT_EQ(run.report.find(kHint), std::string::npos) << run.report;
  // rfind with position 0 can match only at the start, so this is a prefix test.
  ASSERT_EQ(run.report.rfind(first, 0), 0u) << run.report;
  const std::size_t second_at = run.report.find(second);
  ASSERT_NE(second_at, std::string::npos) << run.report;
  // The first report's fixed part ends at first.size(); a second report starting exactly there
  // would mean that no frames lie between them.
  EXPECT_GT(second_at, first.size()) << "the first report carries frames";
  EXPECT_GT(run.report.size(), second_at + second.size()) << "the second report carries frames";
}

TEST(FaultReport, TracedFirstReportStillUsesUpTheHint) {
  const ProbeRun run = run_probe("backtrace-then-plain");
  ASSERT_TRUE(exited_cleanly(run.status)) << run.report;
  ASSERT_EQ(run.positions.size(), 2u);
  const std::string plain = report_head("main", run.positions[1]) + "plain fault\n";
  EXPECT_EQ(run.report.find(kHint), std::string::npos) << run.report;
  // Guards the unsigned subtraction below, which would wrap if the report were shorter than the
  // expected tail.
  ASSERT_GE(run.report.size(), plain.size());
  EXPECT_EQ(run.report.substr(run.report.size() - plain.size()), plain) << run.report;
}

TEST(FaultReport, NamesFilesRelativeToTheProjectRoot) {
  const ProbeRun run = run_probe("unmapped-file");
  ASSERT_TRUE(exited_cleanly(run.status)) << run.report;
  // Two lines from one fault: the file name as the compiler gave it, then "line:column".
  ASSERT_EQ(run.positions.size(), 2u);
  ASSERT_EQ(run.positions[0].rfind('/', 0), 0u) << "the file name should be absolute here";
  EXPECT_EQ(run.report,
            "korvane: internal fault in thread 'main' at "
            "tests/engine/fault_report_unmapped.cpp:" +
                run.positions[1] + "\nfrom an unmapped file\n" + kHint);
}

TEST(FaultReport, ChildForkedDuringAReportCanReport) {
  const ProbeRun run = run_probe("fork-while-reporting");
  // Only the exit status is judged; the failure text tells death by a signal from any other
  // failure.
  EXPECT_TRUE(exited_cleanly(run.status))
      << (WIFSIGNALED(run.status) ? "probe killed by signal " + std::to_string(WTERMSIG(run.status))
                                  : "a child failed");
}

}  // namespace
}  // namespace korvane::engine
