// Table files: what is written reads back; truncated, corrupted, foreign and mismatched files
// are refused; the cache store rebuilds a bad file, serves pdb_78 only from a file, and serves a
// child forked during a build.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>
#include <vector>

#include "src/common/random.h"
#include "src/solver/board.h"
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

std::vector<std::uint8_t> payload() {
  std::vector<std::uint8_t> p(kHeader.payload_bytes());
  for (std::size_t i = 0; i < p.size(); ++i) p[i] = static_cast<std::uint8_t>(i * 31 + 7);
  return p;
}

void write(const std::string& path, const Header& header, const std::vector<std::uint8_t>& p) {
  const std::span<const std::uint8_t> part(p);
  write_file(path, header, std::span<const std::span<const std::uint8_t>>(&part, 1));
}

void rewrite_byte(const std::string& path, std::size_t at, std::uint8_t flip) {
  std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
  f.seekg(static_cast<std::streamoff>(at));
  char c;
  f.get(c);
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

}  // namespace
}  // namespace korvane::solver
