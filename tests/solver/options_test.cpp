// The solver's vocabulary (options.h): heuristic names round-trip, unknown names are refused.
#include "src/solver/options.h"

#include <gtest/gtest.h>

namespace korvane::solver {
namespace {

TEST(Heuristic, NamesRoundTrip) {
  for (Heuristic h :
       {Heuristic::automatic, Heuristic::manhattan, Heuristic::linear_conflict, Heuristic::pdb_555,
        Heuristic::pdb_663, Heuristic::pdb_78, Heuristic::distance_table}) {
    Heuristic parsed;
    ASSERT_TRUE(parse_heuristic(heuristic_name(h), parsed));
    EXPECT_EQ(parsed, h);
  }
  Heuristic ignored;
  EXPECT_FALSE(parse_heuristic("manhatan", ignored));
}

}  // namespace
}  // namespace korvane::solver
