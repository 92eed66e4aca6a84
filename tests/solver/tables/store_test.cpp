// The table store (tables/store.h) through the front door: a prepared file, rebuilt when
// damaged; pdb_78 served only from a file; a build stopped by its flag leaves no set.
#include "src/solver/tables/store.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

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
  const Board near = Board{4, korvane::testing::random_walk(4, 12, 5)};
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
  EXPECT_THROW(find(large::table_spec(5, large::SetSize::small), dir_.string(),
                    StopControl(&cancel, 0), why),
               Stopped);
  EXPECT_FALSE(tables_ready(Heuristic::pdb_5x5));
}

}  // namespace
}  // namespace korvane::solver::tables
