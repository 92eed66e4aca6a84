// What the table tests share: a fresh directory of the test's own, removed with the sets in
// memory when the test ends, and a byte of a file flipped in place.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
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

}  // namespace korvane::solver::tables
