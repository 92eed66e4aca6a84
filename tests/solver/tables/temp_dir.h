// What the table tests share: a fresh directory of the test's own, removed with the sets in
// memory when the test ends, a byte of a file flipped in place, and a check run in a child
// process that is killed if it hangs.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "src/solver/options.h"
#include "src/solver/tables/store.h"

namespace korvane::solver::tables {

namespace fs = std::filesystem;

class TempDir : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("korvane-table-test-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
  }
  void TearDown() override {
    forget();
    fs::remove_all(dir_);
  }
  // Default options but for the heuristic, with this test's directory as the cache.
  SearchOptions in_dir(Heuristic h) const {
    SearchOptions o;
    o.heuristic = h;
    o.cache_directory = dir_.string();
    return o;
  }
  fs::path dir_;
};

inline void rewrite_byte(const std::string& path, std::size_t at, std::uint8_t flip) {
  std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
  f.seekg(static_cast<std::streamoff>(at));
  char c;
  f.get(c);
  f.seekp(static_cast<std::streamoff>(at));
  f.put(static_cast<char>(c ^ flip));
}

// Runs `check` in a forked child: success when it returns true within `seconds` (a child that
// hangs, on a named pipe say, is killed by its alarm and fails the test instead of blocking it).
inline ::testing::AssertionResult in_child(const std::function<bool()>& check, unsigned seconds) {
  const pid_t child = ::fork();
  if (child < 0) return ::testing::AssertionFailure() << "fork failed";
  if (child == 0) {
    ::alarm(seconds);
    bool ok = false;
    try {
      ok = check();
    } catch (...) {
    }
    ::_exit(ok ? 0 : 1);
  }
  int status = 0;
  if (::waitpid(child, &status, 0) != child) return ::testing::AssertionFailure() << "waitpid";
  if (WIFSIGNALED(status)) {
    return ::testing::AssertionFailure()
           << "the child was killed by signal " << WTERMSIG(status) << " (SIGALRM: it hung)";
  }
  if (WEXITSTATUS(status) != 0) return ::testing::AssertionFailure() << "the check failed";
  return ::testing::AssertionSuccess();
}

}  // namespace korvane::solver::tables
