// The batch of environments against the tests' own rules: steps, rewards, flags, masks,
// observations, resets, autoresets and the saved state, on every side in a table.
#include "src/gym/batch.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tests/gym/gym_test_support.h"

namespace korvane::testing {
namespace {

using gym::Batch;
using gym::Config;

// Runs a gym Batch beside a model board, a plain Cells vector moved by the shared test rules, and
// compares the two. A test puts a board in an environment with set_board, or draws one with seed
// and then reset, hands step one action for each environment, and reads the results from flat
// arrays indexed by environment. The model has to take the same action as the batch, or the two
// drift apart. The step limit starts at its maximum here, so an episode is cut short only in the
// tests that lower it. The last table checks option limits without a batch.
Config config_for(std::size_t side) {
  Config config;
  config.side = side;
  config.max_steps = gym::kMaxEpisodeSteps;
  return config;
}

// Copies the cells out, so that a board kept from before a step can be compared with the one after
// it.
Cells cells_of(const Batch& batch, std::size_t env) {
  return Cells(batch.cells(env), batch.cells(env) + batch.cells_per_env());
}

// The mask says which letters move a tile, and the observation is the board (or its one-hot).
void expect_outputs_follow(Batch& batch, std::size_t env, const Cells& cells) {
  // The cell count n doubles as target_of's answer for a move off the board, since the cells are 0
  // to n - 1. On 16x16 it is 256, which no longer fits in a byte.
  const std::size_t side = batch.config().side, n = cells.size();
  for (std::size_t a = 0; a < 4; ++a) {
    const bool legal = target_of(std::span<const std::uint8_t>(cells), side, kLetters[a]) != n;
    // Masks lie four to an environment: action 2 of environment 1 is at 1 * 4 + 2 = 6.
    EXPECT_EQ(batch.masks()[env * 4 + a], legal) << "action " << a;
  }
  const std::uint8_t* obs = batch.observations() + env * batch.obs_per_env();
  if (batch.config().obs == gym::ObsKind::board) {
    EXPECT_EQ(Cells(obs, obs + n), cells);
  } else {
    for (std::size_t pos = 0; pos < n; ++pos) {
      // One-hot holds n entries for each cell, with a single one at the cell's value. On 2x2, tile
      // 3 in cell 1 sets entry 1 * 4 + 3 = 7 and leaves 4 to 6 at zero. The ASSERT stops at the
      // first mismatch, because 16x16 has 65536 entries to report; it leaves this helper only, not
      // the calling test.
      for (std::size_t v = 0; v < n; ++v) ASSERT_EQ(obs[pos * n + v], cells[pos] == v);
    }
  }
}

class BatchStep : public ::testing::TestWithParam<std::size_t> {};

TEST_P(BatchStep, FollowsTheMoverWithStepAndManhattanRewards) {
  const std::size_t side = GetParam();
  for (const auto kind : {gym::RewardKind::step, gym::RewardKind::manhattan}) {
    Config config = config_for(side);
    config.reward = kind;
    Batch batch(config, 1);
    Cells model = walk(side, 12, side);
    batch.set_board(0, model.data());
    expect_outputs_follow(batch, 0, model);
    TestRandom rng(side);
    for (int i = 0; i < 400; ++i) {
      const std::int64_t action = rng.below(4);
      // Taken before the model moves, as the shaping reward is the drop in distance over this one
      // step. A tile moved closer gives -1 + 1 = 0, one moved away -1 - 1 = -2, an off-board move
      // -1 + 0, and a solving move that brings its tile home 0 + 1 = 1.
      const std::int64_t before = manhattan_of(model, side);
      move_blank(model, side, kLetters[action]);  // an off-board move leaves the model as it is
      batch.step(&action);
      const bool solved = goal(model);
      const double shaping = kind == gym::RewardKind::manhattan
                                 ? static_cast<double>(before - manhattan_of(model, side))
                                 : 0.0;
      ASSERT_EQ(cells_of(batch, 0), model) << "step " << i;
      EXPECT_EQ(batch.rewards()[0], (solved ? 0.0 : -1.0) + shaping);
      EXPECT_EQ(batch.terminations()[0], solved);
      EXPECT_FALSE(batch.truncations()[0]);
      EXPECT_EQ(batch.distance(0), static_cast<std::uint32_t>(manhattan_of(model, side)));
      expect_outputs_follow(batch, 0, model);
      if (solved) {
        // The test starts the next episode itself, with the same new board in the model and the
        // batch. The step number is the seed, so the walks differ from one another yet repeat from
        // run to run.
        model = walk(side, 12, i);
        batch.set_board(0, model.data());
      }
    }
  }
}

TEST_P(BatchStep, OneHotObservationsFollowTheBoard) {
  const std::size_t side = GetParam();
  Config config = config_for(side);
  config.obs = gym::ObsKind::onehot;
  Batch batch(config, 2);
  // One entry for each pair of cell and value, so the cell count squared: 9 * 9 = 81 on 3x3.
  ASSERT_EQ(batch.obs_per_env(), side * side * side * side);
  std::vector<Cells> models = {walk(side, 9, 1), walk(side, 9, 2)};
  for (std::size_t env = 0; env < 2; ++env) batch.set_board(env, models[env].data());
  // The two environments hold boards from different seeds and take different actions, U and L, so
  // output written at the other environment's offset would show up as a mismatch.
  const std::array<std::int64_t, 2> actions = {0, 2};
  batch.step(actions.data());
  for (std::size_t env = 0; env < 2; ++env) {
    move_blank(models[env], side, kLetters[actions[env]]);
    expect_outputs_follow(batch, env, models[env]);
  }
}

TEST_P(BatchStep, TruncatesAfterTheLimitUnlessSolvedOnIt) {
  const std::size_t side = GetParam();
  Config config = config_for(side);
  // Three D moves take the step count to 1, 2 and 3, and only the third reaches the limit.
  config.max_steps = 3;
  Batch batch(config, 1);
  const Cells start = one_from_goal(side);  // blank on the bottom row: D leaves the board
  batch.set_board(0, start.data());
  const std::int64_t down = 1, right = 3;
  std::vector<bool> truncated;
  for (int i = 0; i < 3; ++i) {
    batch.step(&down);
    truncated.push_back(batch.truncations()[0]);
    EXPECT_FALSE(batch.terminations()[0]);
    EXPECT_EQ(batch.rewards()[0], -1.0);  // an off-board move costs a step like any other
  }
  EXPECT_EQ(truncated, (std::vector<bool>{false, false, true}));
  EXPECT_EQ(cells_of(batch, 0), start);
  // Setting a board also starts the step count again. Without that, the three steps below would go
  // on from 3 and the final count could not be 3.
  batch.set_board(0, start.data());
  batch.step(&down);
  batch.step(&down);
  batch.step(&right);  // solved on the last allowed step: terminated, not truncated
  EXPECT_TRUE(batch.terminations()[0]);
  EXPECT_FALSE(batch.truncations()[0]);
  EXPECT_EQ(batch.steps(0), 3u);
}

TEST_P(BatchStep, AutoresetStartsANewEpisodeOnTheNextStep) {
  const std::size_t side = GetParam();
  Config config = config_for(side);
  config.autoreset = true;
  Batch batch(config, 2);
  // The seeds fix the boards that the autoreset draws, so the checks on the fresh board give the
  // same result on each run.
  batch.seed(0, 7);
  batch.seed(1, 8);
  const Cells start = one_from_goal(side);
  for (std::size_t env = 0; env < 2; ++env) batch.set_board(env, start.data());
  const std::array<std::int64_t, 2> solve_and_wait = {3, 1};  // env 0 solves, env 1 goes on
  batch.step(solve_and_wait.data());
  // The solving step itself only raises the flag; the new board comes with the following step.
  EXPECT_TRUE(batch.terminations()[0]);
  EXPECT_FALSE(batch.terminations()[1]);
  const Cells waiting = cells_of(batch, 1);
  const std::array<std::int64_t, 2> next = {0, 1};
  batch.step(next.data());
  const Cells fresh = cells_of(batch, 0);
  EXPECT_TRUE(is_permutation_of_cells(fresh));
  EXPECT_TRUE(solvable_by_inversions(fresh, side));
  EXPECT_FALSE(goal(fresh));
  EXPECT_EQ(batch.rewards()[0], 0.0);  // the new episode's first step: action ignored, no cost
  EXPECT_FALSE(batch.terminations()[0] || batch.truncations()[0]);
  // The step that brings the new board does not count towards the new episode. The plain step
  // after it makes the count 1, whether or not its action can move a tile.
  EXPECT_EQ(batch.steps(0), 0u);
  expect_outputs_follow(batch, 0, fresh);
  EXPECT_EQ(cells_of(batch, 1), waiting);  // D off the board: the other env only stepped
  EXPECT_EQ(batch.steps(1), 2u);
  batch.step(next.data());
  EXPECT_EQ(batch.steps(0), 1u);
}

TEST_P(BatchStep, MasksFollowTheBlankOnEveryCell) {
  const std::size_t side = GetParam();
  Batch batch(config_for(side), 1);
  // The blank walked along each row in turn reaches every cell.
  Cells cells = goal_cells<std::uint8_t>(side);
  // On 3x3 the blank visits cells 8, 7, 6, then 3, 4, 5, then 2, 1, 0. Left on even rows and right
  // on odd ones joins each row's end to the start of the next, so no board has to be built by
  // hand. The last sideways move of a row is off the board and changes nothing.
  for (std::size_t up = 0; up < side; ++up) {
    for (std::size_t along = 0; along < side; ++along) {
      batch.set_board(0, cells.data());
      expect_outputs_follow(batch, 0, cells);
      move_blank(cells, side, up % 2 == 0 ? 'L' : 'R');
    }
    move_blank(cells, side, 'U');
  }
}

// The last cell is the goal's blank: on 16x16 it is cell 255, which a one-byte table cannot tell
// from "off the board".
TEST_P(BatchStep, TheBlankEntersItsGoalCorner) {
  const std::size_t side = GetParam();
  Batch batch(config_for(side), 1);
  for (const char away : {'U', 'L'}) {
    Cells cells = goal_cells<std::uint8_t>(side);
    move_blank(cells, side, away);
    batch.set_board(0, cells.data());
    expect_outputs_follow(batch, 0, cells);
    // The opposite of the move away: D (1) undoes U, and R (3) undoes L.
    const std::int64_t back = away == 'U' ? 1 : 3;
    batch.step(&back);
    EXPECT_TRUE(goal(cells_of(batch, 0))) << "back from " << away;
    EXPECT_TRUE(batch.terminations()[0]);
    EXPECT_EQ(batch.rewards()[0], 0.0);
  }
}

TEST_P(BatchStep, SavedStateLoadsBackToTheSameBatch) {
  const std::size_t side = GetParam();
  Config config = config_for(side);
  config.autoreset = true;
  // An episode ends by its fifth step at the latest and the sixth starts a new one, so the seven
  // steps before saving pass at least one autoreset. The saved state therefore has to hold
  // generators that have already moved on from their seeds.
  config.max_steps = 5;
  Batch batch(config, 3);
  for (std::size_t env = 0; env < 3; ++env) {
    batch.seed(env, 100 + env);
    batch.reset(env);
  }
  const std::array<std::int64_t, 3> actions = {0, 1, 2};
  for (int i = 0; i < 7; ++i) batch.step(actions.data());
  std::unique_ptr<Batch> copy;
  // load answers with an error text, empty on success. The ASSERT keeps a failed load from
  // reaching the uses of copy below.
  ASSERT_EQ(Batch::load(batch.save(), copy), "");
  EXPECT_EQ(copy->save(), batch.save());
  for (int i = 0; i < 9; ++i) {
    batch.step(actions.data());
    copy->step(actions.data());
  }
  EXPECT_EQ(copy->save(), batch.save());  // the generators went on alike through autoresets
}

INSTANTIATE_TEST_SUITE_P(Sides, BatchStep, ::testing::ValuesIn(kSides), side_name);

class BatchReset : public ::testing::TestWithParam<std::size_t> {};

TEST_P(BatchReset, UniformStartBoardsAreSolvableAndNeverTheGoal) {
  const std::size_t side = GetParam();
  Batch batch(config_for(side), 1);
  batch.seed(0, side);
  // A 2x2 board has 4! / 2 = 12 boards within reach of the goal. If draws could give the goal, 200
  // of them would almost surely show it.
  for (int i = 0; i < 200; ++i) {
    batch.reset(0);
    const Cells cells = cells_of(batch, 0);
    ASSERT_TRUE(is_permutation_of_cells(cells));
    EXPECT_TRUE(solvable_by_inversions(cells, side));
    EXPECT_FALSE(goal(cells));
    EXPECT_EQ(batch.steps(0), 0u);
    expect_outputs_follow(batch, 0, cells);
  }
}

TEST_P(BatchReset, ScrambledStartBoardsAreShortWalksFromTheGoal) {
  const std::size_t side = GetParam();
  for (const std::uint32_t k : {1u, 2u, 7u}) {
    Config config = config_for(side);
    config.scramble = k;
    Batch batch(config, 1);
    batch.seed(0, k);
    for (int i = 0; i < 50; ++i) {
      batch.reset(0);
      const Cells cells = cells_of(batch, 0);
      EXPECT_FALSE(goal(cells));
      EXPECT_TRUE(solvable_by_inversions(cells, side));
      EXPECT_LE(manhattan_of(cells, side), k + 1);  // k moves, one more if they end on the goal
      // The Manhattan distance is only a lower bound on the moves needed, so small boards get the
      // exact distance too. The search stays cheap up to 3x3, which has 9! / 2 = 181440 reachable
      // boards.
      if (side <= 3) {
        EXPECT_LE(bfs_distance(std::span<const std::uint8_t>(cells), side),
                  static_cast<int>(k + 1));
      }
    }
  }
}

TEST_P(BatchReset, TheSameSeedGivesTheSameBoards) {
  const std::size_t side = GetParam();
  // Builds a new batch on each call, so that nothing but the seed can link two runs.
  auto boards = [&](std::uint64_t seed) {
    Batch batch(config_for(side), 1);
    batch.seed(0, seed);
    std::vector<Cells> out;
    for (int i = 0; i < 5; ++i) {
      batch.reset(0);
      out.push_back(cells_of(batch, 0));
    }
    return out;
  };
  EXPECT_EQ(boards(3), boards(3));
  // Five boards are compared as one sequence, because on 2x2, with 11 possible start boards, two
  // seeds can easily share a single board.
  EXPECT_NE(boards(3), boards(4));
}

INSTANTIATE_TEST_SUITE_P(Sides, BatchReset, ::testing::ValuesIn(kSides), side_name);

// One row of the table: the options given and the exact error text, empty when they are accepted.
// The name becomes part of the test's name, so it must be unique and hold only letters, digits and
// underscores.
struct OptionsCase {
  const char* name;
  gym::Options options;
  std::string error;
};

class BatchOptions : public ::testing::TestWithParam<OptionsCase> {};

TEST_P(BatchOptions, AreCheckedWithTheirLimits) {
  Config config;
  EXPECT_EQ(gym::make_config(GetParam().options, config), GetParam().error);
}

// Starts from the default options and lets the change touch only what a row is about, so an error
// can come from that field alone. It takes a plain function pointer, so the lambdas passed in
// cannot capture.
gym::Options with(void (*change)(gym::Options&)) {
  gym::Options options;
  change(options);
  return options;
}

INSTANTIATE_TEST_SUITE_P(
    Table, BatchOptions,
    ::testing::Values(
        OptionsCase{"Defaults", {}, ""},
        OptionsCase{"SideOne", with([](gym::Options& o) { o.side = 1; }),
                    "side must be 2 to 16, got 1"},
        OptionsCase{"SideSeventeen", with([](gym::Options& o) { o.side = 17; }),
                    "side must be 2 to 16, got 17"},
        OptionsCase{"NoSteps", with([](gym::Options& o) { o.max_steps = 0; }),
                    "max_episode_steps must be 1 to 4294967295, got 0"},
        OptionsCase{"StepsPast32Bits", with([](gym::Options& o) { o.max_steps = 1LL << 32; }),
                    "max_episode_steps must be 1 to 4294967295, got 4294967296"},
        OptionsCase{"ScrambleTooLong", with([](gym::Options& o) { o.scramble = 100001; }),
                    "scramble must be 1 to 100000, got 100001"},
        OptionsCase{"UnknownReward", with([](gym::Options& o) { o.reward = 2; }),
                    "unknown reward kind"},
        OptionsCase{"NoEnvironments", with([](gym::Options& o) { o.num_envs = 0; }),
                    "num_envs must be at least 1"},
        OptionsCase{"BuffersPastTheLimit", with([](gym::Options& o) {
                      // One-hot observations take 256 * 256 = 65536 bytes for each environment, so
                      // 20000 of them need 1310720000 bytes, above the 1073741824 of 1 GiB. Plain
                      // boards would need only 5120000.
                      o.side = 16;
                      o.obs = 1;
                      o.num_envs = 20000;
                    }),
                    "num_envs 20000 needs more than 1 GiB of buffers; use fewer environments"}),
    [](const ::testing::TestParamInfo<OptionsCase>& info) { return info.param.name; });

}  // namespace
}  // namespace korvane::testing
