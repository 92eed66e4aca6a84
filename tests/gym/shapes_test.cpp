// The batch and its start boards on boards that are not square and for goals other than the
// standard one, against a model of the rules kept here (a rows x cols mover, the Manhattan
// distance to any goal, reachability by breadth-first search on small shapes, by the parity of
// the permutation and the blank otherwise).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <map>
#include <memory>
#include <numeric>
#include <span>
#include <string>
#include <vector>

#include "src/gym/batch.h"
#include "src/gym/start_board.h"
#include "tests/common/puzzle.h"

namespace korvane::testing {
namespace {

using Cells = std::vector<std::uint8_t>;
using gym::Batch;
using gym::Config;

// Checks the batch, the start-board draws and the option checks for any rows x cols shape and any
// goal, against a small model of the rules. A ShapeCase is turned into a goal by goal_of and into
// a Config by config_of, and both must give the same goal, since tests compare the batch with a
// goal they build separately. Boards are judged by reaches, and on small shapes also by the full
// map from bfs. Later tests cover the saved state's two formats, damaged saved bytes, and the
// single form that equal settings take.
enum class GoalKind { standard, blank_first, shuffled };

struct ShapeCase {
  std::size_t rows, cols;
  GoalKind goal;
};

std::string case_name(const ::testing::TestParamInfo<ShapeCase>& info) {
  // Indexed by the enum's value, so the names must stay in the order GoalKind declares them. A 2x3
  // case with the blank first becomes Shape2x3BlankFirst.
  const char* goals[] = {"BlankLast", "BlankFirst", "Shuffled"};
  return "Shape" + std::to_string(info.param.rows) + "x" + std::to_string(info.param.cols) +
         goals[static_cast<int>(info.param.goal)];
}

// Gives the same goal for the same case on each call, because the shuffle is seeded with the cell
// count alone. On 2x3 the standard goal is 1 2 3 4 5 0 and the blank-first one 0 1 2 3 4 5.
Cells goal_of(const ShapeCase& c) {
  const std::size_t n = c.rows * c.cols;
  Cells goal(n);
  if (c.goal == GoalKind::standard) {
    for (std::size_t i = 0; i < n; ++i) goal[i] = static_cast<std::uint8_t>((i + 1) % n);
  } else {
    // Counts up from 0 in bytes; the largest shape, 16x16, ends at 255, the last value a byte can
    // hold.
    std::iota(goal.begin(), goal.end(), std::uint8_t{0});
    if (c.goal == GoalKind::shuffled) {
      TestRandom rng(n);
      // Swaps each cell, from the last down, with one at or before it. Drawing from i + 1 values
      // lets a cell stay where it is.
      for (std::size_t i = n - 1; i > 0; --i) std::swap(goal[i], goal[rng.below(i + 1)]);
    }
  }
  return goal;
}

Config config_of(const ShapeCase& c) {
  gym::Options options;
  options.rows = static_cast<std::int64_t>(c.rows);
  options.cols = static_cast<std::int64_t>(c.cols);
  options.max_steps = gym::kMaxEpisodeSteps;
  // A standard goal is left out of the options, as an empty goal stands for it.
  if (c.goal != GoalKind::standard) {
    const Cells goal = goal_of(c);
    options.goal.assign(goal.begin(), goal.end());
  }
  Config config;
  EXPECT_EQ(gym::make_config(options, config), "");
  return config;
}

// The cell the blank reaches by action 0 U, 1 D, 2 L, 3 R, or n off the board.
std::size_t target(const ShapeCase& c, const Cells& cells, std::size_t action) {
  return target_of(std::span<const std::uint8_t>(cells), c.rows, c.cols, kLetters[action]);
}

void move(const ShapeCase& c, Cells& cells, std::size_t action) {
  move_blank(cells, c.rows, c.cols, kLetters[action]);
}

std::int64_t manhattan(const ShapeCase& c, const Cells& cells, const Cells& goal) {
  std::int64_t h = 0;
  for (std::size_t pos = 0; pos < cells.size(); ++pos) {
    if (cells[pos] == 0) continue;
    // Looks up the tile's home in the goal instead of computing it from its number, as a shuffled
    // goal follows no formula. On 2x3 with the blank-first goal, tile 3 in cell 2 has its home in
    // cell 3: one row and two columns away, so it adds 3. The goal holds every tile, so the search
    // always finds one.
    const auto home =
        static_cast<std::size_t>(std::find(goal.begin(), goal.end(), cells[pos]) - goal.begin());
    h += std::abs(static_cast<std::int64_t>(pos / c.cols) -
                  static_cast<std::int64_t>(home / c.cols));
    h += std::abs(static_cast<std::int64_t>(pos % c.cols) -
                  static_cast<std::int64_t>(home % c.cols));
  }
  return h;
}

// Whether `cells` reaches `goal`: on a line, the same tile order; else the parity of the
// permutation between them equals the parity of the distance between their blanks.
bool reaches(const ShapeCase& c, const Cells& cells, const Cells& goal) {
  const std::size_t n = cells.size();
  const auto blank = [&](const Cells& b) {
    return static_cast<std::size_t>(std::find(b.begin(), b.end(), 0) - b.begin());
  };
  // On a line the blank only slides past tiles and never changes their order, so the parity rule
  // below would accept boards that cannot be reached.
  if (c.rows == 1 || c.cols == 1) {
    Cells a, b;
    // The predicate returns the value itself, so the blank, 0, is dropped and the tiles keep their
    // order.
    std::copy_if(cells.begin(), cells.end(), std::back_inserter(a), [](auto v) { return v; });
    std::copy_if(goal.begin(), goal.end(), std::back_inserter(b), [](auto v) { return v; });
    return a == b;
  }
  // The inverse of the goal: for each value, the cell where it belongs.
  std::vector<std::size_t> where(n);
  for (std::size_t i = 0; i < n; ++i) where[goal[i]] = i;
  std::vector<bool> seen(n, false);
  std::size_t cycles = 0;
  for (std::size_t s = 0; s < n; ++s) {
    if (seen[s]) continue;
    ++cycles;
    // Follows one cycle, from a cell to the home of the value it holds, until it comes back to a
    // marked cell. A value already at home is a cycle of length one.
    for (std::size_t i = s; !seen[i]; i = where[cells[i]]) seen[i] = true;
  }
  const std::size_t a = blank(cells), b = blank(goal);
  const std::size_t d = static_cast<std::size_t>(
      std::abs(static_cast<std::int64_t>(a / c.cols) - static_cast<std::int64_t>(b / c.cols)) +
      std::abs(static_cast<std::int64_t>(a % c.cols) - static_cast<std::int64_t>(b % c.cols)));
  // A permutation of n cells with c cycles takes n - c swaps, and each move is one swap that
  // shifts the blank by one cell, so both parities change together. One L from the standard 2x3
  // goal gives 5 cycles: 6 - 5 = 1 and a blank distance of 1, so reachable. Two tiles swapped in
  // the goal give 1 against 0, so not.
  return (n - cycles) % 2 == d % 2;
}

// A board as a map key (GCC 12 warns falsely on maps keyed by byte vectors).
std::string key(const Cells& cells) {
  return std::string(cells.begin(), cells.end());
}

// Every board that reaches the goal, by key, with its distance (small shapes only).
std::map<std::string, int> bfs(const ShapeCase& c, const Cells& goal) {
  std::map<std::string, int> dist{{key(goal), 0}};
  std::deque<Cells> queue{goal};
  while (!queue.empty()) {
    const Cells b = queue.front();
    queue.pop_front();
    const int d = dist.at(key(b));
    for (std::size_t a = 0; a < 4; ++a) {
      Cells next = b;
      move(c, next, a);
      // emplace adds a board only when it is first seen, and the queue works outwards from the
      // goal, so the first distance stored is the shortest. An off-board move leaves next equal to
      // b, which is already in the map and so is not queued again.
      if (dist.emplace(key(next), d + 1).second) queue.push_back(next);
    }
  }
  return dist;
}

Cells cells_of(const Batch& batch, std::size_t env) {
  return Cells(batch.cells(env), batch.cells(env) + batch.cells_per_env());
}

// Reads the flat arrays at the environment's offset, and takes legality from both rows and cols.
// On a one-row shape U and D must be masked out for every board.
void expect_outputs_follow(const ShapeCase& c, Batch& batch, std::size_t env, const Cells& cells) {
  const std::size_t n = cells.size();
  for (std::size_t a = 0; a < 4; ++a) {
    EXPECT_EQ(batch.masks()[env * 4 + a], target(c, cells, a) != n) << "action " << a;
  }
  const std::uint8_t* obs = batch.observations() + env * batch.obs_per_env();
  if (batch.config().obs == gym::ObsKind::board) {
    EXPECT_EQ(Cells(obs, obs + n), cells);
  } else {
    for (std::size_t pos = 0; pos < n; ++pos) {
      for (std::size_t v = 0; v < n; ++v) ASSERT_EQ(obs[pos * n + v], cells[pos] == v);
    }
  }
}

class Shapes : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(Shapes, StepsFollowTheModelWithRewardsAgainstTheGoal) {
  const ShapeCase& c = GetParam();
  const Cells goal = goal_of(c);
  for (const auto kind : {gym::RewardKind::step, gym::RewardKind::manhattan}) {
    for (const auto obs : {gym::ObsKind::board, gym::ObsKind::onehot}) {
      Config config = config_of(c);
      config.reward = kind;
      config.obs = obs;
      Batch batch(config, 1);
      // Shows that the batch and the model work towards the same goal before any reward is
      // compared; a different goal would make each later mismatch hard to read.
      ASSERT_EQ(Cells(batch.goal(), batch.goal() + goal.size()), goal);
      ASSERT_EQ(cells_of(batch, 0), goal);  // a new batch holds the goal
      batch.seed(0, c.rows * 31 + c.cols);
      batch.reset(0);
      // The start board is the batch's own draw; from here on the model moves by itself and is
      // only compared.
      Cells model = cells_of(batch, 0);
      TestRandom rng(c.rows + c.cols);
      for (int i = 0; i < 300; ++i) {
        const std::int64_t action = rng.below(4);
        const std::int64_t before = manhattan(c, model, goal);
        move(c, model, static_cast<std::size_t>(action));
        batch.step(&action);
        // Solved means equal to this case's goal, which need not be the standard one.
        const bool solved = model == goal;
        const double shaping = kind == gym::RewardKind::manhattan
                                   ? static_cast<double>(before - manhattan(c, model, goal))
                                   : 0.0;
        ASSERT_EQ(cells_of(batch, 0), model) << "step " << i;
        EXPECT_EQ(batch.rewards()[0], (solved ? 0.0 : -1.0) + shaping);
        EXPECT_EQ(batch.terminations()[0], solved);
        EXPECT_EQ(batch.distance(0), static_cast<std::uint32_t>(manhattan(c, model, goal)));
        expect_outputs_follow(c, batch, 0, model);
        // One step from the goal now and then, so that the solving step is taken too.
        if (solved || i % 50 == 49) {
          model = goal;
          // U is tried first, and D is taken when the goal's blank is on the top row. With more
          // than one row, one of the two is always on the board.
          move(c, model, target(c, model, 0) != model.size() ? 0 : 1);
          batch.set_board(0, model.data());
          model = cells_of(batch, 0);
        }
      }
    }
  }
}

TEST_P(Shapes, TheStepNextToTheGoalSolves) {
  const ShapeCase& c = GetParam();
  const Cells goal = goal_of(c);
  Batch batch(config_of(c), 1);
  for (std::size_t away = 0; away < 4; ++away) {
    Cells cells = goal;
    // Directions that leave the board from the goal's blank have no neighbour to come back from.
    // Every shape here has at least two cells, so at least one direction remains.
    if (target(c, cells, away) == cells.size()) continue;
    move(c, cells, away);
    batch.set_board(0, cells.data());
    const std::int64_t back = static_cast<std::int64_t>(away ^ 1);  // U<->D, L<->R
    batch.step(&back);
    EXPECT_EQ(cells_of(batch, 0), goal);
    EXPECT_TRUE(batch.terminations()[0]);
    EXPECT_EQ(batch.rewards()[0], 0.0);
  }
}

TEST_P(Shapes, StartBoardsReachTheGoalAndAreNotIt) {
  const ShapeCase& c = GetParam();
  const Cells goal = goal_of(c);
  const common::Shape shape{c.rows, c.cols};
  // Six cells give at most 6! / 2 = 360 reachable boards, so the full search is cheap. Larger
  // shapes rely on the parity rule alone.
  const bool small = c.rows * c.cols <= 6;
  const auto reachable = small ? bfs(c, goal) : std::map<std::string, int>{};
  // One generator runs through all the draws, uniform and scrambled, so each draw continues the
  // sequence and the whole run repeats from its seed.
  gym::Rng rng(c.rows * 100 + c.cols);
  Cells cells(goal.size());
  for (int i = 0; i < 300; ++i) {
    gym::draw_uniform(shape, goal, rng, cells.data());
    ASSERT_TRUE(std::is_permutation(cells.begin(), cells.end(), goal.begin()));
    EXPECT_TRUE(reaches(c, cells, goal));
    // The gym's own verdict is checked next to the model's, so a mistake shared by its draw and
    // its solvability test would still show in reaches.
    EXPECT_TRUE(gym::solvable(shape, goal, cells.data()));
    EXPECT_NE(cells, goal);
    if (small) {
      EXPECT_TRUE(reachable.contains(key(cells)));
    }
    for (const std::uint32_t k : {1u, 5u}) {
      gym::draw_scrambled(shape, goal, k, rng, cells.data());
      EXPECT_NE(cells, goal);
      EXPECT_LE(manhattan(c, cells, goal), k + 1);
      if (small) {
        // at throws for a board that is not in the map, so a scramble that left the reachable set
        // fails here as well as one that is too far away.
        EXPECT_LE(reachable.at(key(cells)), static_cast<int>(k + 1));
      }
    }
  }
  // A swap of two tiles reaches the goal no more (on a line: the tile order changes); a board of
  // two cells has one tile.
  if (goal.size() < 3) return;
  Cells swapped = goal;
  // Picks the first two tiles and steps over the blank: a goal starting 0 1 2 swaps cells 1 and 2,
  // one starting 5 0 3 swaps cells 0 and 2. The blank stays in place, so the permutation turns odd
  // while the blank's distance stays 0.
  const std::size_t a = swapped[0] == 0 ? 1 : 0, b = swapped[a + 1] == 0 ? a + 2 : a + 1;
  std::swap(swapped[a], swapped[b]);
  EXPECT_FALSE(gym::solvable(shape, goal, swapped.data()));
}

TEST_P(Shapes, SavedStateLoadsBackInTheSecondFormat) {
  const ShapeCase& c = GetParam();
  Config config = config_of(c);
  config.autoreset = true;
  // An episode ends by its fourth step, so the six steps before saving include at least one
  // autoreset.
  config.max_steps = 4;
  // The scramble length is part of the saved head; the copy needs it to draw the same start boards
  // when the two batches go on together.
  config.scramble = 3;
  Batch batch(config, 3);
  for (std::size_t env = 0; env < 3; ++env) {
    batch.seed(env, 40 + env);
    batch.reset(env);
  }
  const std::array<std::int64_t, 3> actions = {0, 2, 3};
  for (int i = 0; i < 6; ++i) batch.step(actions.data());
  const std::string saved = batch.save();
  // The prefix names the format. It holds for every case in the table because none is a square
  // with the standard goal, which would be saved as KGYB1.
  ASSERT_EQ(saved.substr(0, 5), "KGYB2");
  std::unique_ptr<Batch> copy;
  ASSERT_EQ(Batch::load(saved, copy), "");
  EXPECT_EQ(copy->save(), saved);
  for (int i = 0; i < 9; ++i) {
    batch.step(actions.data());
    copy->step(actions.data());
  }
  EXPECT_EQ(copy->save(), batch.save());
}

// Covers both orientations of a line, the smallest board of two cells, squares with goals of their
// own, and 16x16, whose 256 cells use the whole range of a byte. A square with the standard goal
// does not belong here, as the saved-state test expects the second format.
INSTANTIATE_TEST_SUITE_P(
    Table, Shapes,
    ::testing::Values(ShapeCase{2, 3, GoalKind::standard}, ShapeCase{2, 3, GoalKind::blank_first},
                      ShapeCase{2, 3, GoalKind::shuffled}, ShapeCase{3, 2, GoalKind::standard},
                      ShapeCase{3, 4, GoalKind::standard}, ShapeCase{3, 4, GoalKind::shuffled},
                      ShapeCase{4, 6, GoalKind::blank_first}, ShapeCase{1, 5, GoalKind::standard},
                      ShapeCase{5, 1, GoalKind::shuffled}, ShapeCase{1, 2, GoalKind::blank_first},
                      ShapeCase{16, 5, GoalKind::standard}, ShapeCase{3, 3, GoalKind::blank_first},
                      ShapeCase{16, 16, GoalKind::shuffled}),
    case_name);

// Every start board of 1x4 but the goal, as often as the others.
TEST(ShapesUniform, EveryNonGoalBoardOfALineAsOften) {
  // On a line the tile order is fixed, so a board is given by where its blank is: four boards, one
  // of them the goal.
  const ShapeCase c{1, 4, GoalKind::standard};
  gym::Rng rng(5);
  std::map<std::string, int> counts;
  Cells cells(4);
  for (int i = 0; i < 6000; ++i) {
    // The empty goal stands for the standard one, here 1 2 3 0.
    gym::draw_uniform(common::Shape{1, 4}, {}, rng, cells.data());
    ++counts[key(cells)];
  }
  EXPECT_EQ(counts.size(), bfs(c, goal_of(c)).size() - 1);  // 3 boards
  for (const auto& [board, count] : counts) {
    EXPECT_GT(count, 1800);  // about 2000 each, > 5 standard deviations from both bounds
    EXPECT_LT(count, 2200);
  }
}

// A square with the standard goal keeps the first format byte for byte; with another goal it
// takes the second.
TEST(ShapesSavedState, SquaresKeepTheFirstFormat) {
  Config config;
  config.side = 3;
  EXPECT_EQ(Batch(config, 1).save().substr(0, 6), std::string("KGYB1\x03", 6));
  const ShapeCase first{3, 3, GoalKind::blank_first};
  // The second format writes rows and cols as separate bytes even when they are equal, where the
  // first has one byte for the side.
  EXPECT_EQ(Batch(config_of(first), 1).save().substr(0, 7), std::string("KGYB2\x03\x03", 7));
}

// One way to damage a saved state: the offset and the bytes that replace what is there.
struct Damage {
  const char* name;
  std::size_t at;
  std::string bytes;  // written over the saved state of a 2x3 batch with the blank-first goal
};

class ShapesSavedStateDamage : public ::testing::TestWithParam<Damage> {};

// The second format's head: magic (5), rows, cols, reward, obs, autoreset, steps (4), scramble
// (4), the goal flag at 18 and the goal at 19 to 24, num_envs (8) from 25.
TEST_P(ShapesSavedStateDamage, IsRefused) {
  std::string saved = Batch(config_of(ShapeCase{2, 3, GoalKind::blank_first}), 1).save();
  // Replaces as many bytes as it puts in, so the length stays the same and the refusal must come
  // from the content.
  saved.replace(GetParam().at, GetParam().bytes.size(), GetParam().bytes);
  std::unique_ptr<Batch> out;
  EXPECT_EQ(Batch::load(saved, out), "not a saved environment state");
  // A refused state must not leave a batch behind, not even a partly loaded one.
  EXPECT_EQ(out, nullptr);
}

// Strings with a zero byte are built with an explicit length, since a plain literal would end at
// the zero. Writing two zeros at 19 turns the goal 0 1 2 3 4 5 into 0 0 2 3 4 5, which repeats the
// blank. The standard goal is a valid permutation but is refused too, because it may be saved only
// in the form without a goal.
INSTANTIATE_TEST_SUITE_P(
    Table, ShapesSavedStateDamage,
    ::testing::Values(Damage{"UnknownFormat", 4, "3"}, Damage{"RowsTooMany", 5, "\x11"},
                      Damage{"NoCols", 6, std::string(1, '\0')}, Damage{"GoalFlagTwo", 18, "\x02"},
                      Damage{"GoalNotAPermutation", 19, std::string(2, '\0')},
                      Damage{"GoalTheStandardOne", 19, std::string("\x01\x02\x03\x04\x05\x00", 6)},
                      Damage{"SquareWithoutAGoal", 5, std::string("\x03\x03", 2)},
                      Damage{"TwoTilesSwapped", 34, "\x02\x01"}),
    [](const ::testing::TestParamInfo<Damage>& info) { return info.param.name; });

// The sizes are signed and wide so that rows can hold values outside the limits. An empty goal
// asks for the standard one, and an empty error means the options are accepted.
struct ShapeOptionsCase {
  const char* name;
  std::int64_t rows, cols;
  std::vector<std::int64_t> goal;
  std::string error;
};

class ShapeOptions : public ::testing::TestWithParam<ShapeOptionsCase> {};

TEST_P(ShapeOptions, AreCheckedWithTheirLimits) {
  gym::Options options;
  options.rows = GetParam().rows;
  options.cols = GetParam().cols;
  options.goal = GetParam().goal;
  Config config;
  EXPECT_EQ(gym::make_config(options, config), GetParam().error);
  if (GetParam().error.empty()) {
    // What make_config accepts must also pass check_config, so the two sets of rules cannot drift
    // apart unnoticed.
    EXPECT_EQ(gym::check_config(config), "");
  }
}

// Equal rows and cols are treated as a square, so 1x1 passes the limit of 1 to 16 for a shape but
// fails the side's 2 to 16, and the message speaks of the side. A goal of the wrong length has its
// count in the message; one of the right length with a repeated or out-of-range value does not.
INSTANTIATE_TEST_SUITE_P(
    Table, ShapeOptions,
    ::testing::Values(
        ShapeOptionsCase{"TwoByThree", 2, 3, {}, ""}, ShapeOptionsCase{"OneByTwo", 1, 2, {}, ""},
        ShapeOptionsCase{"SixteenByOne", 16, 1, {}, ""},
        ShapeOptionsCase{"RowsSeventeen", 17, 3, {}, "rows must be 1 to 16, got 17"},
        ShapeOptionsCase{"NoCols", 3, 0, {}, "cols must be 1 to 16, got 0"},
        ShapeOptionsCase{"OneByOneIsASquare", 1, 1, {}, "side must be 2 to 16, got 1"},
        ShapeOptionsCase{"GoalOfAnotherShape",
                         2,
                         3,
                         {1, 2, 3, 0},
                         "goal must hold each of 0 to 5 once in 6 cells, got 4 values"},
        ShapeOptionsCase{"GoalWithARepeat",
                         2,
                         3,
                         {1, 1, 2, 3, 4, 0},
                         "goal must hold each of 0 to 5 once in 6 cells"},
        ShapeOptionsCase{
            "GoalOutOfRange", 1, 2, {0, 2}, "goal must hold each of 0 to 1 once in 2 cells"},
        ShapeOptionsCase{"GoalBlankFirst", 2, 3, {0, 1, 2, 3, 4, 5}, ""}),
    [](const ::testing::TestParamInfo<ShapeOptionsCase>& info) { return info.param.name; });

// The standard goal given in full is the standard goal: one config, one saved format.
TEST(ShapeOptionsForm, TheStandardGoalAndASquareShapeTakeTheirOneForm) {
  gym::Options options;
  options.rows = 3;
  options.cols = 3;
  options.goal = {1, 2, 3, 4, 5, 6, 7, 8, 0};
  Config config;
  ASSERT_EQ(gym::make_config(options, config), "");
  EXPECT_EQ(config.side, 3u);
  // Zero rows mark the square form, in which only side carries the size.
  EXPECT_EQ(config.rows, 0u);
  EXPECT_TRUE(config.goal.empty());
  // Writes the same 3x3 board in the other form by hand. check_config refuses it, so one board
  // cannot have two configs that would be saved differently.
  config.rows = config.cols = 3;
  EXPECT_NE(gym::check_config(config), "");
}

TEST(ShapeDefaults, StepLimitsGrowWithTheCells) {
  // From 12 cells up the tested limits are 25 steps a cell: 3 * 4 * 25 = 300 and 16 * 5 * 25 =
  // 2000. The smaller shapes do not follow that product: 2 and 4 cells share 50, and 6 and 9 cells
  // share 200.
  EXPECT_EQ(gym::default_max_steps({1, 2}), 50u);
  EXPECT_EQ(gym::default_max_steps({2, 2}), 50u);
  EXPECT_EQ(gym::default_max_steps({2, 3}), 200u);
  EXPECT_EQ(gym::default_max_steps({3, 3}), 200u);
  EXPECT_EQ(gym::default_max_steps({3, 4}), 300u);
  EXPECT_EQ(gym::default_max_steps({4, 4}), 400u);
  EXPECT_EQ(gym::default_max_steps({16, 5}), 2000u);
}

}  // namespace
}  // namespace korvane::testing
