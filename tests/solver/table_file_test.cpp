// Table files: what is written reads back; truncated, corrupted, foreign and mismatched files
// are refused, and so is anything but a regular file, never read nor replaced; the cache store
// rebuilds a bad file, serves pdb_78 only from a file, and serves a child forked during a build.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>
#include <vector>

#include "src/common/random.h"
#include "src/solver/board.h"
#include "src/solver/options.h"
#include "src/solver/small/pattern_set.h"
#include "src/solver/solve.h"
#include "src/solver/tables/file.h"
#include "src/solver/tables/store.h"
#include "tests/solver/search_test_support.h"

namespace korvane::solver {
namespace {

namespace fs = std::filesystem;
using tables::checksum;
using tables::Header;
using tables::kHeaderBytes;
using tables::read_file;
using tables::write_file;

class TempDir : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("korvane-table-test-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
  }
  void TearDown() override {
    tables::forget();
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

const Header kHeader{"test kind", 4, 1000, 8};

// Since 31 is odd, the values repeat only every 256 bytes, so a shifted or swapped stretch is
// unlikely to compare equal.
std::vector<std::uint8_t> payload() {
  std::vector<std::uint8_t> p(kHeader.payload_bytes());
  for (std::size_t i = 0; i < p.size(); ++i) p[i] = static_cast<std::uint8_t>(i * 31 + 7);
  return p;
}

void write(const std::string& path, const Header& header, const std::vector<std::uint8_t>& p) {
  const std::span<const std::uint8_t> part(p);
  write_file(path, header, std::span<const std::span<const std::uint8_t>>(&part, 1));
}

// XORs one byte in place and keeps the file size. The flip must be nonzero to change anything, and
// the offset must lie inside the file.
void rewrite_byte(const std::string& path, std::size_t at, std::uint8_t flip) {
  std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
  f.seekg(static_cast<std::streamoff>(at));
  char c;
  f.get(c);
  // The read moved the shared file position on by one, and a file stream needs a seek between
  // reading and writing.
  f.seekp(static_cast<std::streamoff>(at));
  f.put(static_cast<char>(c ^ flip));
}

using TableFile = TempDir;

TEST_F(TableFile, RoundTripsInTheNestedDirectoryItCreates) {
  const std::string path = (dir_ / "a" / "b" / "t.tbl").string();
  write(path, kHeader, payload());
  std::vector<std::uint8_t> back;
  EXPECT_EQ(read_file(path, kHeader, back), "");
  EXPECT_EQ(back, payload());
  for (const auto& entry : fs::directory_iterator(dir_ / "a" / "b")) {
    EXPECT_EQ(entry.path().filename(), "t.tbl") << "temporary file left behind";
  }
}

TEST_F(TableFile, SeveralPartsReadBackAsOnePayload) {
  const std::string path = (dir_ / "parts.tbl").string();
  const auto whole = payload();
  const std::span<const std::uint8_t> parts[] = {{whole.data(), 300}, {whole.data() + 300, 700}};
  write_file(path, kHeader, parts);
  std::vector<std::uint8_t> back;
  EXPECT_EQ(read_file(path, kHeader, back), "");
  EXPECT_EQ(back, whole);
}

// The damage is a plain function pointer, so the lambdas in the table cannot capture anything.
struct Damage {
  const char* name;
  void (*apply)(const std::string& path);
  const char* expected;  // the start of the reason
};

const Damage kDamages[] = {
    {"missing", [](const std::string& p) { fs::remove(p); }, "no such file"},
    {"truncated payload", [](const std::string& p) { fs::resize_file(p, fs::file_size(p) - 1); },
     "truncated"},
    {"truncated header", [](const std::string& p) { fs::resize_file(p, 40); }, "truncated"},
    {"grown", [](const std::string& p) { fs::resize_file(p, fs::file_size(p) + 8); }, "oversized"},
    {"flipped payload byte", [](const std::string& p) { rewrite_byte(p, kHeaderBytes + 500, 4); },
     "checksum mismatch"},
    {"flipped header byte", [](const std::string& p) { rewrite_byte(p, 20, 1); },
     "header checksum mismatch"},
    {"foreign magic", [](const std::string& p) { rewrite_byte(p, 0, 0x20); }, "not a table file"},
};

TEST_F(TableFile, DamagedFilesAreRefusedWithTheirReason) {
  const std::string path = (dir_ / "t.tbl").string();
  for (const Damage& damage : kDamages) {
    write(path, kHeader, payload());
    damage.apply(path);
    std::vector<std::uint8_t> back;
    const std::string why = read_file(path, kHeader, back);
    EXPECT_EQ(why.rfind(damage.expected, 0), 0u) << damage.name << ": " << why;
  }
}

TEST_F(TableFile, AFileOfAnotherTableIsRefused) {
  const std::string path = (dir_ / "t.tbl").string();
  write(path, kHeader, payload());
  std::vector<std::uint8_t> back;
  Header other = kHeader;
  other.kind = "other kind";
  EXPECT_NE(read_file(path, other, back), "");
  other = kHeader;
  other.side = 5;
  EXPECT_NE(read_file(path, other, back), "");
  other = kHeader;
  other.entry_count = 999;
  EXPECT_NE(read_file(path, other, back), "");
}

TEST(TableChecksum, SeesEveryByteAndItsPlace) {
  std::vector<std::uint8_t> bytes(200, 0);
  const std::uint64_t base = checksum(bytes);
  for (const std::size_t at : {0u, 7u, 31u, 32u, 100u, 191u, 192u, 199u}) {
    bytes[at] = 1;
    EXPECT_NE(checksum(bytes), base) << at;
    bytes[at] = 0;
  }
  std::vector<std::uint8_t> swapped(200, 0);
  swapped[3] = 1;
  std::vector<std::uint8_t> other(200, 0);
  other[35] = 1;
  EXPECT_NE(checksum(swapped), checksum(other));
  EXPECT_NE(checksum(std::span<const std::uint8_t>(bytes.data(), 199)), base);
}

using TableStore = TempDir;

TEST_F(TableStore, PreparesAFileAndRebuildsItWhenDamaged) {
  const SearchOptions o = in_dir(Heuristic::pdb_555);
  tables::forget();
  const std::string path = prepare(o, false);
  EXPECT_EQ(path, tables::file_path(small::table_spec(Heuristic::pdb_555), dir_.string()));
  EXPECT_TRUE(tables_ready(Heuristic::pdb_555));
  ASSERT_TRUE(fs::exists(path));
  const auto good_size = fs::file_size(path);
  const Board b = random_solvable_board(4, 3);
  const unsigned bound = lower_bound(b, o);

  // A damaged file is replaced by a good one; a dropped set loads again from the file.
  rewrite_byte(path, kHeaderBytes + 12345, 0x40);
  tables::forget();
  EXPECT_EQ(prepare(o, false), path);
  std::vector<std::uint8_t> back;
  EXPECT_EQ(
      read_file(path, {"4x4 pdb_555", 4, small::pattern_set_entries(Heuristic::pdb_555), 8}, back),
      "");
  EXPECT_EQ(fs::file_size(path), good_size);
  tables::forget();
  EXPECT_EQ(lower_bound(b, o), bound);

  // A truncated file is never used: the set is built again in memory.
  fs::resize_file(path, good_size / 2);
  tables::forget();
  EXPECT_EQ(lower_bound(b, o), bound);
}

TEST_F(TableStore, StrongestTablesOnlyFromAPreparedFile) {
  tables::forget();
  const Board b = random_solvable_board(4, 5);
  const Board near = testing::scrambled(4, 12, 5);
  EXPECT_THROW(lower_bound(b, in_dir(Heuristic::pdb_78)), Unsupported);
  EXPECT_FALSE(tables_ready(Heuristic::pdb_78));
  EXPECT_FALSE(tables_ready(Heuristic::automatic));
  EXPECT_EQ(search(near, in_dir(Heuristic::automatic)).heuristic, Heuristic::pdb_663);
  // A foreign file in its place is refused, not trusted.
  fs::create_directories(dir_);
  std::ofstream(tables::file_path(small::table_spec(Heuristic::pdb_78), dir_.string()))
      << "not a table";
  EXPECT_EQ(search(near, in_dir(Heuristic::automatic)).heuristic, Heuristic::pdb_663);
  EXPECT_THROW(lower_bound(b, in_dir(Heuristic::pdb_78)), Unsupported);
  EXPECT_TRUE(tables_ready(Heuristic::manhattan));
}

// lower_bound builds the tables it needs under the caller's cancel flag, as a search does.
TEST_F(TableStore, LowerBoundStopsItsBuildOnTheCancelFlag) {
  std::atomic<bool> cancel{true};
  tables::forget();
  for (const Heuristic h : {Heuristic::pdb_663, Heuristic::pdb_5x5}) {
    SearchOptions o = in_dir(h);
    o.cancel = &cancel;
    EXPECT_THROW(lower_bound(random_solvable_board(h == Heuristic::pdb_5x5 ? 5 : 4, 7), o),
                 Stopped);
    EXPECT_FALSE(tables_ready(h));
  }
  EXPECT_FALSE(fs::exists(dir_));  // no file was written
}

// A set of 8 bytes whose build, once begun, waits for `release`: a build in progress at a point
// the test knows.
std::atomic<bool> g_building{false};
std::atomic<bool> g_release{false};

struct SmallSet final : tables::TableSet {
  std::vector<std::uint8_t> bytes = std::vector<std::uint8_t>(8, 1);
  std::span<const std::uint8_t> payload() const override { return bytes; }
};

tables::SetSpec held_spec() {
  tables::SetSpec spec;
  spec.side = 9;
  spec.heuristic = "held";
  spec.entries = 8;
  spec.from_payload = [](std::vector<std::uint8_t>) { return std::make_shared<SmallSet>(); };
  spec.build = [](const tables::BuildControl&) {
    g_building = true;
    while (!g_release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return std::make_shared<SmallSet>();
  };
  return spec;
}

TEST_F(TableStore, ChildForkedDuringABuildBuildsTheSetItself) {
  const tables::SetSpec spec = held_spec();
  std::thread builder([&] {
    std::string why;
    EXPECT_NE(tables::find(spec, dir_.string(), StopControl(), why), nullptr);
  });
  while (!g_building) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  const pid_t child = ::fork();
  if (child == 0) {
    // The builder, which holds the set's build lock, stayed in the parent.
    ::alarm(60);       // a child that hangs is killed, and fails the test
    g_release = true;  // this process's copy
    std::string why;
    ::_exit(tables::find(spec, dir_.string(), StopControl(), why) != nullptr ? 0 : 1);
  }
  g_release = true;
  builder.join();
  ASSERT_GT(child, 0);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "wait status " << status;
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

void make_socket(const std::string& path) {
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

const Occupant kOccupants[] = {
    {"named pipe", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); },
     "a named pipe, not a table file", EEXIST},
    {"directory", [](const std::string& p) { fs::create_directory(p); },
     "a directory, not a table file", EISDIR},
    {"socket", make_socket, "a socket, not a table file", EEXIST},
    {"link to a device", [](const std::string& p) { fs::create_symlink("/dev/null", p); },
     "a character device, not a table file", EEXIST},
};

TEST_F(TableFile, WhatIsNotARegularFileIsNeitherReadNorReplaced) {
  const Hang guard;
  fs::create_directories(dir_);
  const std::vector<std::uint8_t> bytes = payload();
  const std::span<const std::uint8_t> part(bytes);
  for (const Occupant& occupant : kOccupants) {
    SCOPED_TRACE(occupant.name);
    const std::string path = (dir_ / "t.tbl").string();
    occupant.make(path);
    const fs::file_type type = fs::symlink_status(path).type();
    std::vector<std::uint8_t> back;
    EXPECT_EQ(read_file(path, kHeader, back), occupant.why);
    EXPECT_EQ(tables::entry_at(path), tables::Entry::other);
    try {
      write_file(path, kHeader, std::span<const std::span<const std::uint8_t>>(&part, 1));
      ADD_FAILURE() << "replaced";
    } catch (const FileError& e) {
      EXPECT_EQ(e.code, occupant.error);
      EXPECT_EQ(e.path, path);
      EXPECT_EQ(e.what(), "cannot replace " + path + ": " + occupant.why);
    }
    EXPECT_EQ(fs::symlink_status(path).type(), type);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1)
        << "temporary file left behind";
    fs::remove_all(path);
  }
}

TEST_F(TableFile, AnUnusableDirectoryIsNamedBeforeAnythingIsWritten) {
  fs::create_directories(dir_);
  std::ofstream(dir_ / "file") << "";
  const std::pair<fs::path, fs::path> cases[] = {
      {dir_ / "file" / "cache", dir_ / "file" / "cache"},
      {dir_ / "file", dir_ / "file"},
      {dir_ / "file" / "a" / "b", dir_ / "file" / "a"},
  };
  for (const auto& [cache, named] : cases) {
    try {
      tables::check_writable((cache / "t.tbl").string());
      ADD_FAILURE() << cache << " taken";
    } catch (const FileError& e) {
      EXPECT_EQ(e.code, ENOTDIR);
      EXPECT_EQ(e.path, named.string());
    }
  }
  tables::check_writable((dir_ / "new" / "t.tbl").string());
  EXPECT_TRUE(fs::is_directory(dir_ / "new"));
}

// A tiny set that searches build and write at first use, as they do the small 5x5 set.
const tables::SetSpec& tiny_spec() {
  static const tables::SetSpec spec = [] {
    tables::SetSpec s;
    s.side = 9;
    s.heuristic = "tiny";
    s.entries = 8;
    s.first_use = tables::FirstUse::build_and_write;
    s.from_payload = [](std::vector<std::uint8_t>) { return std::make_shared<SmallSet>(); };
    s.build = [](const tables::BuildControl&) { return std::make_shared<SmallSet>(); };
    return s;
  }();
  return spec;
}

TEST_F(TableStore, SearchesBuildInMemoryWhatANamedPipeStandsFor) {
  const Hang guard;
  fs::create_directories(dir_);
  const std::string tiny = tables::file_path(tiny_spec(), dir_.string());
  const std::string p555 = tables::file_path(small::table_spec(Heuristic::pdb_555), dir_.string());
  const std::string p78 = tables::file_path(small::table_spec(Heuristic::pdb_78), dir_.string());
  for (const std::string& path : {tiny, p555, p78}) ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);

  std::string why;
  EXPECT_NE(tables::find(tiny_spec(), dir_.string(), StopControl(), why), nullptr);
  EXPECT_EQ(why, "a named pipe, not a table file");
  const Board b = random_solvable_board(4, 3);
  EXPECT_GT(lower_bound(b, in_dir(Heuristic::pdb_555)), 0u);
  try {
    lower_bound(b, in_dir(Heuristic::pdb_78));
    ADD_FAILURE() << "pdb_78 served without its file";
  } catch (const Unsupported& e) {
    EXPECT_NE(std::string(e.what()).find(p78 + ": a named pipe, not a table file"),
              std::string::npos)
        << e.what();
  }
  for (const std::string& path : {tiny, p555, p78}) EXPECT_TRUE(fs::is_fifo(path)) << path;
}

TEST_F(TableStore, PrepareRefusesWhatItCannotReplaceBeforeBuilding) {
  const Hang guard;
  for (const Occupant& occupant : kOccupants) {
    SCOPED_TRACE(occupant.name);
    fs::create_directories(dir_);
    const std::string path =
        tables::file_path(small::table_spec(Heuristic::pdb_555), dir_.string());
    occupant.make(path);
    try {
      prepare(in_dir(Heuristic::pdb_555), false);
      ADD_FAILURE() << "prepared";
    } catch (const FileError& e) {
      EXPECT_EQ(e.code, occupant.error);
      EXPECT_EQ(e.path, path);
    }
    EXPECT_FALSE(tables_ready(Heuristic::pdb_555));  // nothing was built
    fs::remove_all(dir_);
  }
}

}  // namespace
}  // namespace korvane::solver
