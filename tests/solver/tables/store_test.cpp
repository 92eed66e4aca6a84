// The table store (tables/store.h), mostly through the front door: a prepared file, rebuilt when
// damaged; pdb_78 served only from a file; a build stopped by its flag leaves no set; a child
// forked during a build builds the set itself; a named pipe or a directory in a file's place is
// neither read nor replaced, and prepare() refuses it before building.
#include "src/solver/tables/store.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "src/common/shape.h"
#include "src/solver/board.h"
#include "src/solver/large/pattern_set.h"
#include "src/solver/small/pattern_set.h"
#include "src/solver/solve.h"
#include "src/solver/tables/file.h"
#include "tests/common/puzzle.h"
#include "tests/solver/tables/temp_dir.h"

namespace korvane::solver::tables {
namespace {

namespace fs = std::filesystem;

using TableStore = TempDir;

TEST_F(TableStore, PreparesAFileAndRebuildsItWhenDamaged) {
  const SearchOptions o = in_dir(Heuristic::pdb_555);
  forget();
  const std::string path = solver::prepare(o, false);
  EXPECT_EQ(path, file_path(small::table_spec(Heuristic::pdb_555), dir_.string()));
  EXPECT_TRUE(tables_ready(Heuristic::pdb_555));
  ASSERT_TRUE(fs::exists(path));
  const auto good_size = fs::file_size(path);
  const Board b = random_solvable_board(4, 3);
  const unsigned bound = lower_bound(b, o);

  // A damaged file is replaced by a good one; a dropped set loads again from the file.
  rewrite_byte(path, kHeaderBytes + 12345, 0x40);
  forget();
  EXPECT_EQ(solver::prepare(o, false), path);
  std::vector<std::uint8_t> back;
  EXPECT_EQ(
      read_file(path, {"4x4 pdb_555", 4, small::pattern_set_entries(Heuristic::pdb_555), 8}, back),
      "");
  EXPECT_EQ(fs::file_size(path), good_size);
  forget();
  EXPECT_EQ(lower_bound(b, o), bound);

  // A truncated file is never used: the set is built again in memory.
  fs::resize_file(path, good_size / 2);
  forget();
  EXPECT_EQ(lower_bound(b, o), bound);
}

TEST_F(TableStore, StrongestTablesOnlyFromAPreparedFile) {
  forget();
  const Board b = random_solvable_board(4, 5);
  const Board near = Board{4, 4, korvane::testing::random_walk(4, 12, 5)};
  EXPECT_THROW(lower_bound(b, in_dir(Heuristic::pdb_78)), Unsupported);
  EXPECT_FALSE(tables_ready(Heuristic::pdb_78));
  EXPECT_FALSE(tables_ready(Heuristic::automatic));
  EXPECT_EQ(search(near, in_dir(Heuristic::automatic)).heuristic, Heuristic::pdb_663);
  // A foreign file in its place is refused, not trusted.
  fs::create_directories(dir_);
  std::ofstream(file_path(small::table_spec(Heuristic::pdb_78), dir_.string())) << "not a table";
  EXPECT_EQ(search(near, in_dir(Heuristic::automatic)).heuristic, Heuristic::pdb_663);
  EXPECT_THROW(lower_bound(b, in_dir(Heuristic::pdb_78)), Unsupported);
  EXPECT_TRUE(tables_ready(Heuristic::manhattan));
}

// A 5x5 set built at first use stops on the cancel flag and leaves no set behind.
TEST_F(TableStore, CancelledBuildLeavesNoSet) {
  std::atomic<bool> cancel{true};
  std::string why;
  EXPECT_THROW(find(large::table_spec({5, 5}, large::SetSize::small), dir_.string(),
                    StopControl(&cancel, 0), why),
               Stopped);
  EXPECT_FALSE(tables_ready(Heuristic::pdb_5x5));
}

// lower_bound builds the tables it needs under the caller's cancel flag, as a search does.
TEST_F(TableStore, LowerBoundStopsItsBuildOnTheCancelFlag) {
  std::atomic<bool> cancel{true};
  forget();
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

struct SmallSet final : TableSet {
  std::vector<std::uint8_t> bytes = std::vector<std::uint8_t>(8, 1);
  std::span<const std::uint8_t> payload() const override { return bytes; }
};

SetSpec held_spec() {
  SetSpec spec;
  spec.side = 9;
  spec.heuristic = "held";
  spec.entries = 8;
  spec.from_payload = [](std::vector<std::uint8_t>) { return std::make_shared<SmallSet>(); };
  spec.build = [](const BuildControl&) {
    g_building = true;
    while (!g_release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return std::make_shared<SmallSet>();
  };
  return spec;
}

TEST_F(TableStore, ChildForkedDuringABuildBuildsTheSetItself) {
  const SetSpec spec = held_spec();
  std::thread builder([&] {
    std::string why;
    EXPECT_NE(find(spec, dir_.string(), StopControl(), why), nullptr);
  });
  while (!g_building) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  const pid_t child = ::fork();
  if (child == 0) {
    // The builder, which holds the set's build lock, stayed in the parent.
    ::alarm(60);       // a child that hangs is killed, and fails the test
    g_release = true;  // this process's copy
    std::string why;
    ::_exit(find(spec, dir_.string(), StopControl(), why) != nullptr ? 0 : 1);
  }
  g_release = true;
  builder.join();
  ASSERT_GT(child, 0);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "wait status " << status;
}

// A tiny set that searches build and write at first use, as they do the small 5x5 set.
const SetSpec& tiny_spec() {
  static const SetSpec spec = [] {
    SetSpec s;
    s.side = 9;
    s.heuristic = "tiny";
    s.entries = 8;
    s.first_use = FirstUse::build_and_write;
    s.from_payload = [](std::vector<std::uint8_t>) { return std::make_shared<SmallSet>(); };
    s.build = [](const BuildControl&) { return std::make_shared<SmallSet>(); };
    return s;
  }();
  return spec;
}

TEST_F(TableStore, SearchesBuildInMemoryWhatANamedPipeStandsFor) {
  const Hang guard;
  fs::create_directories(dir_);
  const std::string tiny = file_path(tiny_spec(), dir_.string());
  const std::string p555 = file_path(small::table_spec(Heuristic::pdb_555), dir_.string());
  const std::string p78 = file_path(small::table_spec(Heuristic::pdb_78), dir_.string());
  for (const std::string& path : {tiny, p555, p78}) ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);

  std::string why;
  EXPECT_NE(find(tiny_spec(), dir_.string(), StopControl(), why), nullptr);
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
    const std::string path = file_path(small::table_spec(Heuristic::pdb_555), dir_.string());
    occupant.make(path);
    try {
      solver::prepare(in_dir(Heuristic::pdb_555), false);
      ADD_FAILURE() << "prepared";
    } catch (const FileError& e) {
      EXPECT_EQ(e.code, occupant.error);
      EXPECT_EQ(e.path, path);
    }
    EXPECT_FALSE(tables_ready(Heuristic::pdb_555));  // nothing was built
    fs::remove_all(dir_);
  }
}

// A rectangle's set: built at first use and written under its shape's name, with the shape in
// its header; read back the same once dropped from memory; a damaged file built again.
TEST_F(TableStore, RectangleSetsBuiltAtFirstUseAndFiledByShape) {
  const SetSpec& spec = large::table_spec({3, 4}, large::SetSize::small);
  const std::string path = file_path(spec, dir_.string());
  EXPECT_EQ(fs::path(path).filename(), "korvane-3x4-pdb-56.tbl");
  EXPECT_NE(file_path(large::table_spec({4, 3}, large::SetSize::small), dir_.string()), path);
  forget();
  std::string why;
  const auto built = std::static_pointer_cast<const large::PatternSet>(
      find(spec, dir_.string(), StopControl(), why));
  ASSERT_TRUE(built);
  EXPECT_EQ(built->shape, (common::Shape{3, 4}));
  std::vector<std::uint8_t> back;
  ASSERT_EQ(read_file(path, {"3x4 pdb 56", 3ull << 32 | 4, spec.entries, 8}, back), "");
  EXPECT_TRUE(std::equal(back.begin(), back.end(), built->storage.begin(), built->storage.end()));
  forget();
  const auto loaded = std::static_pointer_cast<const large::PatternSet>(
      find(spec, dir_.string(), StopControl(), why));
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->storage, built->storage);
  rewrite_byte(path, kHeaderBytes + 1000, 0x08);
  forget();
  const auto rebuilt = std::static_pointer_cast<const large::PatternSet>(
      find(spec, dir_.string(), StopControl(), why));
  ASSERT_TRUE(rebuilt);
  EXPECT_EQ(rebuilt->storage, built->storage);
  EXPECT_EQ(read_file(path, {"3x4 pdb 56", 3ull << 32 | 4, spec.entries, 8}, back), "");
}

}  // namespace
}  // namespace korvane::solver::tables
