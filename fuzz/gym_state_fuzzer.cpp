// Coverage-guided fuzzing of the environments' saved state (Batch::load, what unpickling runs):
// any bytes are refused or give a batch whose state saves back to the same bytes and that steps
// safely. A model kept here steps alongside with actions drawn from the input's hash: boards stay
// permutations, the action mask and the observations follow the blank and the cells, rewards,
// terminations, truncations and autoresets follow the documented rules.
//
// Boards of any shape and goal: the model's goal test, Manhattan distance and reachability are
// the harness's own, against the goal the state names (the standard one when it names none).
//
// Input layout: the saved state as Batch::save writes it (KGYB1 or KGYB2), nothing else.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "src/gym/batch.h"

namespace {

using korvane::gym::Batch;
using korvane::gym::ObsKind;
using korvane::gym::RewardKind;

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "fuzz invariant broken: %s\n", what);
  std::abort();
}

void expect(bool condition, const char* what) {
  if (!condition) fail(what);
}

// The harness's own small generator (splitmix64), seeded by the input's FNV-1a hash.
struct Draw {
  std::uint64_t state;
  std::uint64_t next() {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }
};

std::uint64_t fnv1a(const std::uint8_t* data, std::size_t size) {
  std::uint64_t h = 0xCBF29CE484222325ULL;
  for (std::size_t i = 0; i < size; ++i) h = (h ^ data[i]) * 0x100000001B3ULL;
  return h;
}

// The board the environments play on: its shape and goal, as the model sees them.
struct Board {
  std::size_t rows, cols, n;
  std::vector<std::uint8_t> goal;
  std::vector<std::size_t> home;  // the goal cell of each value, the blank's too

  Board(std::size_t rows_, std::size_t cols_, const std::vector<std::uint8_t>& given)
      : rows(rows_), cols(cols_), n(rows_ * cols_), goal(given), home(n, 0) {
    if (goal.empty()) {
      for (std::size_t i = 0; i < n; ++i) goal.push_back(static_cast<std::uint8_t>((i + 1) % n));
    }
    for (std::size_t pos = 0; pos < n; ++pos) home.at(goal.at(pos)) = pos;
  }

  // The Manhattan distance between two cells.
  std::size_t distance(std::size_t a, std::size_t b) const {
    const auto row = [&](std::size_t c) { return static_cast<std::int64_t>(c / cols); };
    const auto col = [&](std::size_t c) { return static_cast<std::int64_t>(c % cols); };
    return static_cast<std::size_t>(std::abs(row(a) - row(b)) + std::abs(col(a) - col(b)));
  }
};

// One environment as the model sees it.
struct Env {
  std::vector<std::uint8_t> cells;
  std::uint32_t steps = 0;
  bool pending = false;
};

std::size_t blank_of(const std::vector<std::uint8_t>& cells) {
  return static_cast<std::size_t>(std::find(cells.begin(), cells.end(), 0) - cells.begin());
}

std::int64_t manhattan(const Board& board, const std::vector<std::uint8_t>& cells) {
  std::int64_t h = 0;
  for (std::size_t pos = 0; pos < cells.size(); ++pos) {
    if (cells[pos] != 0)
      h += static_cast<std::int64_t>(board.distance(pos, board.home[cells[pos]]));
  }
  return h;
}

// On a single row or column the blank only slides along it: the tiles must stand in the goal's
// order. Otherwise the parity of the permutation taking each cell's value to its goal cell must
// match the parity of the blank's distance from its goal cell (each move changes both).
bool solvable(const Board& board, const std::vector<std::uint8_t>& cells) {
  if (board.rows == 1 || board.cols == 1) {
    std::vector<std::uint8_t> tiles, goal_tiles;
    for (std::size_t pos = 0; pos < board.n; ++pos) {
      if (cells[pos] != 0) tiles.push_back(cells[pos]);
      if (board.goal[pos] != 0) goal_tiles.push_back(board.goal[pos]);
    }
    return tiles == goal_tiles;
  }
  std::vector<bool> visited(board.n, false);
  std::size_t cycles = 0;
  for (std::size_t start = 0; start < board.n; ++start) {
    if (visited[start]) continue;
    ++cycles;
    for (std::size_t i = start; !visited[i]; i = board.home[cells[i]]) visited[i] = true;
  }
  const std::size_t distance = board.distance(blank_of(cells), board.home[0]);
  return (board.n - cycles) % 2 == distance % 2;
}

void expect_permutation(const std::vector<std::uint8_t>& cells) {
  std::vector<bool> seen(cells.size(), false);
  for (std::uint8_t v : cells) {
    expect(v < cells.size() && !seen[v], "cells are not a permutation");
    seen[v] = true;
  }
}

// The blank's neighbour for action 0 U, 1 D, 2 L, 3 R, or n when the move leaves the board.
std::size_t neighbour(const Board& board, std::size_t blank, std::size_t action) {
  const std::size_t row = blank / board.cols, col = blank % board.cols;
  switch (action) {
    case 0:
      return row > 0 ? blank - board.cols : board.n;
    case 1:
      return row + 1 < board.rows ? blank + board.cols : board.n;
    case 2:
      return col > 0 ? blank - 1 : board.n;
    default:
      return col + 1 < board.cols ? blank + 1 : board.n;
  }
}

// The batch's view of one environment agrees with the model: cells, steps, distance, the
// observation and the action mask.
void expect_agrees(Batch& batch, const Board& board, std::size_t env, const Env& model) {
  const std::size_t n = board.n;
  const std::vector<std::uint8_t> cells(batch.cells(env), batch.cells(env) + n);
  expect(cells == model.cells, "cells differ from the model");
  expect_permutation(cells);
  expect(batch.steps(env) == model.steps, "step count differs");
  expect(batch.distance(env) == manhattan(board, cells), "distance is not the Manhattan distance");
  const std::uint8_t* obs = batch.observations() + env * batch.obs_per_env();
  if (batch.config().obs == ObsKind::board) {
    expect(batch.obs_per_env() == n && std::equal(cells.begin(), cells.end(), obs),
           "board observation differs from the cells");
  } else {
    expect(batch.obs_per_env() == n * n, "one-hot observation size");
    for (std::size_t pos = 0; pos < n; ++pos) {
      for (std::size_t v = 0; v < n; ++v) {
        expect(obs[pos * n + v] == (cells[pos] == v), "one-hot observation differs");
      }
    }
  }
  const std::size_t blank = blank_of(cells);
  for (std::size_t a = 0; a < 4; ++a) {
    expect(batch.masks()[env * 4 + a] == (neighbour(board, blank, a) != n),
           "action mask differs from the blank's moves");
  }
}

// A start board drawn by reset or autoreset: reaches the goal and is not the goal.
void expect_start_board(const Board& board, const std::vector<std::uint8_t>& cells) {
  expect_permutation(cells);
  expect(solvable(board, cells), "a start board does not reach the goal");
  expect(cells != board.goal, "a start board is the goal");
}

// One step of every environment, on the batch and on the model.
void step_and_check(Batch& batch, const Board& board, std::vector<Env>& models, Draw& draw) {
  const auto& config = batch.config();
  std::vector<std::int64_t> actions(batch.num_envs());
  for (auto& a : actions) a = static_cast<std::int64_t>(draw.next() & 3);
  batch.step(actions.data());
  for (std::size_t env = 0; env < batch.num_envs(); ++env) {
    Env& m = models[env];
    if (config.autoreset && m.pending) {
      // A new start board; the step itself does not count.
      m.cells.assign(batch.cells(env), batch.cells(env) + board.n);
      expect_start_board(board, m.cells);
      m.steps = 0;
      m.pending = false;
      expect(batch.rewards()[env] == 0.0, "autoreset step's reward");
      expect(!batch.terminations()[env] && !batch.truncations()[env], "autoreset step's flags");
      expect_agrees(batch, board, env, m);
      continue;
    }
    const std::int64_t before = manhattan(board, m.cells);
    const std::size_t blank = blank_of(m.cells);
    const std::size_t to = neighbour(board, blank, static_cast<std::size_t>(actions[env]));
    if (to != board.n) std::swap(m.cells[blank], m.cells[to]);
    if (m.steps < UINT32_MAX) ++m.steps;
    const bool solved = m.cells == board.goal;
    const bool truncated = !solved && m.steps >= config.max_steps;
    const double shaping = config.reward == RewardKind::manhattan
                               ? static_cast<double>(before - manhattan(board, m.cells))
                               : 0.0;
    expect(batch.rewards()[env] == (solved ? 0.0 : -1.0) + shaping, "reward");
    expect(batch.terminations()[env] == solved, "termination");
    expect(batch.truncations()[env] == truncated, "truncation");
    m.pending = solved || truncated;
    expect_agrees(batch, board, env, m);
  }
}

// The bytes before the first environment: magic and format (5), the shape (a side in KGYB1;
// rows and cols in KGYB2), reward, observation, autoreset and the two 4-byte limits (11), in
// KGYB2 a goal flag and the goal when it is set, then the 8-byte environment count.
std::size_t head_size(const std::uint8_t* data, std::size_t n) {
  if (data[4] == '1') return 5 + 1 + 11 + 8;
  const std::size_t flag_at = 5 + 2 + 11;
  return flag_at + 1 + (data[flag_at] == 1 ? n : 0) + 8;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  std::unique_ptr<Batch> batch;
  const std::string why = Batch::load(bytes, batch);
  if (!why.empty()) {
    expect(why == "not a saved environment state", "an unexpected refusal text");
    expect(batch == nullptr, "a refused state still gave a batch");
    return 0;
  }
  expect(batch != nullptr, "an accepted state gave no batch");
  expect(korvane::gym::check_config(batch->config()).empty(), "accepted a bad config");
  expect(batch->save() == bytes, "the state does not save back to its bytes");

  const auto& config = batch->config();
  const korvane::common::Shape shape = config.shape();
  const std::size_t n = shape.cells();
  expect(n >= 2 && batch->cells_per_env() == n, "cells per environment");
  const Board board(shape.rows, shape.cols, config.goal);
  expect(std::equal(board.goal.begin(), board.goal.end(), batch->goal()), "goal differs");
  expect((data[4] == '1') == (config.rows == 0 && config.goal.empty()),
         "squares with the standard goal take the first format, all else the second");
  // Where the model starts: the loaded boards (solvable permutations), steps and pending flags
  // as the bytes hold them (cells, 4 bytes of steps and one pending byte after the head).
  std::vector<Env> models(batch->num_envs());
  const std::size_t head = head_size(data, n), per_env = n + 4 + 1 + 32;
  expect(size == head + models.size() * per_env, "the saved state's length");
  for (std::size_t env = 0; env < models.size(); ++env) {
    Env& m = models[env];
    const std::size_t at = head + env * per_env;
    m.cells.assign(data + at, data + at + n);
    m.steps = static_cast<std::uint32_t>(data[at + n]) | std::uint32_t{data[at + n + 1]} << 8 |
              std::uint32_t{data[at + n + 2]} << 16 | std::uint32_t{data[at + n + 3]} << 24;
    m.pending = data[at + n + 4] == 1;
    expect_permutation(m.cells);
    expect(solvable(board, m.cells), "accepted a board that does not reach the goal");
    expect_agrees(*batch, board, env, m);
  }

  Draw draw{fnv1a(data, size)};
  for (std::uint64_t k = 1 + draw.next() % 12; k > 0; --k) {
    step_and_check(*batch, board, models, draw);
  }

  // A reset of one environment draws a fresh start board from its generator.
  const std::size_t env = draw.next() % batch->num_envs();
  batch->reset(env);
  models[env].cells.assign(batch->cells(env), batch->cells(env) + n);
  models[env].steps = 0;
  models[env].pending = false;
  expect_start_board(board, models[env].cells);
  expect_agrees(*batch, board, env, models[env]);

  // The stepped state saves and loads back to itself.
  const std::string saved = batch->save();
  std::unique_ptr<Batch> again;
  expect(Batch::load(saved, again).empty(), "a saved state was refused");
  expect(again->save() == saved, "a saved state loads back to another");
  return 0;
}
