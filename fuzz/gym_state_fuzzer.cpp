// Coverage-guided fuzzing of the environments' saved state (Batch::load, what unpickling runs):
// any bytes are refused or give a batch whose state saves back to the same bytes and that steps
// safely. A model kept here steps alongside with actions drawn from the input's hash: boards stay
// permutations, the action mask and the observations follow the blank and the cells, rewards,
// terminations, truncations and autoresets follow the documented rules.
//
// Input layout: the saved state as Batch::save writes it, nothing else.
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

// One environment as the model sees it.
struct Env {
  std::vector<std::uint8_t> cells;
  std::uint32_t steps = 0;
  bool pending = false;
};

std::size_t blank_of(const std::vector<std::uint8_t>& cells) {
  return static_cast<std::size_t>(std::find(cells.begin(), cells.end(), 0) - cells.begin());
}

bool is_goal(const std::vector<std::uint8_t>& cells) {
  for (std::size_t i = 0; i + 1 < cells.size(); ++i) {
    if (cells[i] != i + 1) return false;
  }
  return cells.back() == 0;
}

std::int64_t manhattan(std::size_t side, const std::vector<std::uint8_t>& cells) {
  std::int64_t h = 0;
  for (std::size_t pos = 0; pos < cells.size(); ++pos) {
    if (cells[pos] == 0) continue;
    const std::size_t goal = cells[pos] - 1u;
    h += std::abs(static_cast<std::int64_t>(pos / side) - static_cast<std::int64_t>(goal / side));
    h += std::abs(static_cast<std::int64_t>(pos % side) - static_cast<std::int64_t>(goal % side));
  }
  return h;
}

// The permutation's parity from its cycles (the blank counted as the last value) against the
// blank's distance from the bottom-right corner.
bool solvable(std::size_t side, const std::vector<std::uint8_t>& cells) {
  const std::size_t n = cells.size();
  std::vector<bool> visited(n, false);
  std::size_t cycles = 0;
  for (std::size_t start = 0; start < n; ++start) {
    if (visited[start]) continue;
    ++cycles;
    for (std::size_t i = start; !visited[i];) {
      visited[i] = true;
      i = cells[i] == 0 ? n - 1 : cells[i] - 1u;
    }
  }
  const std::size_t blank = blank_of(cells);
  const std::size_t distance = (side - 1 - blank / side) + (side - 1 - blank % side);
  return (n - cycles) % 2 == distance % 2;
}

void expect_permutation(const std::vector<std::uint8_t>& cells) {
  std::vector<bool> seen(cells.size(), false);
  for (std::uint8_t v : cells) {
    expect(v < cells.size() && !seen[v], "cells are not a permutation");
    seen[v] = true;
  }
}

// The blank's neighbour for action 0 U, 1 D, 2 L, 3 R, or n when the move leaves the board.
std::size_t neighbour(std::size_t side, std::size_t blank, std::size_t action) {
  const std::size_t row = blank / side, col = blank % side, n = side * side;
  switch (action) {
    case 0:
      return row > 0 ? blank - side : n;
    case 1:
      return row + 1 < side ? blank + side : n;
    case 2:
      return col > 0 ? blank - 1 : n;
    default:
      return col + 1 < side ? blank + 1 : n;
  }
}

// The batch's view of one environment agrees with the model: cells, steps, distance, the
// observation and the action mask.
void expect_agrees(Batch& batch, std::size_t env, const Env& model) {
  const std::size_t side = batch.config().side, n = side * side;
  const std::vector<std::uint8_t> cells(batch.cells(env), batch.cells(env) + n);
  expect(cells == model.cells, "cells differ from the model");
  expect_permutation(cells);
  expect(batch.steps(env) == model.steps, "step count differs");
  expect(batch.distance(env) == manhattan(side, cells), "distance is not the Manhattan distance");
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
    expect(batch.masks()[env * 4 + a] == (neighbour(side, blank, a) != n),
           "action mask differs from the blank's moves");
  }
}

// One step of every environment, on the batch and on the model.
void step_and_check(Batch& batch, std::vector<Env>& models, Draw& draw) {
  const auto& config = batch.config();
  const std::size_t side = config.side, n = side * side;
  std::vector<std::int64_t> actions(batch.num_envs());
  for (auto& a : actions) a = static_cast<std::int64_t>(draw.next() & 3);
  batch.step(actions.data());
  for (std::size_t env = 0; env < batch.num_envs(); ++env) {
    Env& m = models[env];
    if (config.autoreset && m.pending) {
      // A new start board: solvable, not the goal; the step itself does not count.
      m.cells.assign(batch.cells(env), batch.cells(env) + n);
      expect_permutation(m.cells);
      expect(solvable(side, m.cells), "autoreset drew an unsolvable board");
      expect(!is_goal(m.cells), "autoreset drew the goal");
      m.steps = 0;
      m.pending = false;
      expect(batch.rewards()[env] == 0.0, "autoreset step's reward");
      expect(!batch.terminations()[env] && !batch.truncations()[env], "autoreset step's flags");
      expect_agrees(batch, env, m);
      continue;
    }
    const std::int64_t before = manhattan(side, m.cells);
    const std::size_t blank = blank_of(m.cells);
    const std::size_t to = neighbour(side, blank, static_cast<std::size_t>(actions[env]));
    if (to != n) std::swap(m.cells[blank], m.cells[to]);
    if (m.steps < UINT32_MAX) ++m.steps;
    const bool solved = is_goal(m.cells);
    const bool truncated = !solved && m.steps >= config.max_steps;
    const double shaping = config.reward == RewardKind::manhattan
                               ? static_cast<double>(before - manhattan(side, m.cells))
                               : 0.0;
    expect(batch.rewards()[env] == (solved ? 0.0 : -1.0) + shaping, "reward");
    expect(batch.terminations()[env] == solved, "termination");
    expect(batch.truncations()[env] == truncated, "truncation");
    m.pending = solved || truncated;
    expect_agrees(batch, env, m);
  }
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

  const std::size_t side = batch->config().side, n = side * side;
  expect(batch->cells_per_env() == n, "cells per environment");
  // Where the model starts: the loaded boards (solvable permutations), steps and pending flags
  // as the bytes hold them (cells, 4 bytes of steps and one pending byte after the 25-byte head).
  std::vector<Env> models(batch->num_envs());
  const std::size_t per_env = n + 4 + 1 + 32;
  for (std::size_t env = 0; env < models.size(); ++env) {
    Env& m = models[env];
    const std::size_t at = 25 + env * per_env;
    m.cells.assign(data + at, data + at + n);
    m.steps = static_cast<std::uint32_t>(data[at + n]) | std::uint32_t{data[at + n + 1]} << 8 |
              std::uint32_t{data[at + n + 2]} << 16 | std::uint32_t{data[at + n + 3]} << 24;
    m.pending = data[at + n + 4] == 1;
    expect(solvable(side, m.cells), "accepted an unsolvable board");
    expect_agrees(*batch, env, m);
  }

  Draw draw{fnv1a(data, size)};
  for (std::uint64_t k = 1 + draw.next() % 12; k > 0; --k) step_and_check(*batch, models, draw);

  // A reset of one environment draws a fresh start board from its generator.
  const std::size_t env = draw.next() % batch->num_envs();
  batch->reset(env);
  models[env].cells.assign(batch->cells(env), batch->cells(env) + n);
  models[env].steps = 0;
  models[env].pending = false;
  expect(solvable(side, models[env].cells) && !is_goal(models[env].cells), "reset's board");
  expect_agrees(*batch, env, models[env]);

  // The stepped state saves and loads back to itself.
  const std::string saved = batch->save();
  std::unique_ptr<Batch> again;
  expect(Batch::load(saved, again).empty(), "a saved state was refused");
  expect(again->save() == saved, "a saved state loads back to another");
  return 0;
}
