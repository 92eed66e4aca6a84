// What the table tests share: a fresh directory of the test's own, removed with the sets in
// memory when the test ends, a byte of a file flipped in place, what can stand in a table
// file's place, and a guard that ends a test whose read blocks.
#ifndef KORVANE_TESTS_SOLVER_TABLES_TEMP_DIR_H_
#define KORVANE_TESTS_SOLVER_TABLES_TEMP_DIR_H_

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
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

// A read that blocks (on a named pipe) ends the test process instead of hanging the run.
struct Hang {
  Hang() { ::alarm(120); }
  ~Hang() { ::alarm(0); }
};

struct Occupant {
  const char* name;
  void (*make)(const std::string& path);
  const char* why;  // what read_file() says of it
  int error;        // the errno of check_writable()'s FileError
};

inline void make_socket(const std::string& path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  ASSERT_LT(path.size(), sizeof address.sun_path);
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  EXPECT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0)
      << std::strerror(errno);
  ::close(fd);
}

inline const Occupant kOccupants[] = {
    {"named pipe", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); },
     "a named pipe, not a table file", EEXIST},
    {"directory", [](const std::string& p) { fs::create_directory(p); },
     "a directory, not a table file", EISDIR},
    {"socket", make_socket, "a socket, not a table file", EEXIST},
    {"link to a device", [](const std::string& p) { fs::create_symlink("/dev/null", p); },
     "a character device, not a table file", EEXIST},
};

}  // namespace korvane::solver::tables

#endif  // KORVANE_TESTS_SOLVER_TABLES_TEMP_DIR_H_
