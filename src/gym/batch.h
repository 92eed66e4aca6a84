// A batch of sliding-puzzle environments stepped together: the state of every environment and
// the output buffers a step writes (observations, rewards, terminations, truncations, action
// masks), allocated once. One environment is a batch of one. Boards are rows x cols cells of one
// byte in row order, 0 the blank; the goal is the standard one (1..n-1 in row order, the blank
// last) or any board of the shape.
//
// Rules: action 0 U, 1 D, 2 L, 3 R names where the blank goes; a move off the board leaves the
// board as it is and still costs a step. Reward -1 per step, 0 for the step that solves; the
// manhattan kind adds the drop of the Manhattan distance (shaping by a potential, so the best
// policies stay the same). Terminated once solved; truncated when the step limit is reached
// unsolved. With autoreset, an environment that ended draws a new start board on its next step
// (that step's action is ignored, reward 0, neither flag set).
//
// Contract: squares of side kMinSide to kMaxSide, other shapes of 1 to kMaxSide rows and columns
// (one byte a cell). Nothing allocates after construction;
// step() and reset() never fail. Not thread-safe: one caller at a time per batch.
#ifndef KORVANE_GYM_BATCH_H_
#define KORVANE_GYM_BATCH_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "src/common/random.h"
#include "src/common/shape.h"

namespace korvane::gym {

using common::Rng;

// The limits of a batch, in this one place (korvane_gym._native exports them to Python).
inline constexpr std::size_t kMinSide = 2;
inline constexpr std::size_t kMaxSide = 16;  // also the most rows or columns of any shape
// The longest scramble: enough to mix a 16x16 board, and a reset stays well under a second.
inline constexpr std::uint32_t kMaxScramble = 100000;
// The longest episode: steps are counted in 32 bits.
inline constexpr std::uint32_t kMaxEpisodeSteps = UINT32_MAX;
// The most a batch's buffers (or a batch of random boards) may take: more is a mistake, never a
// wish, and Python's spaces over the buffers take several times as much again.
inline constexpr std::uint64_t kMaxBufferBytes = std::uint64_t{1} << 30;
inline constexpr const char* kMaxBufferText = "1 GiB";

// The neighbour table's mark for a move that leaves the board: outside the cells' range (a
// 16x16 board has a cell 255, so the table is wider than a cell).
using CellIndex = std::uint16_t;
inline constexpr CellIndex kOffBoard = 0xFFFF;
static_assert(kMaxSide * kMaxSide <= kOffBoard, "kOffBoard must not name a cell");

enum class RewardKind : std::uint8_t { step = 0, manhattan = 1 };
enum class ObsKind : std::uint8_t { board = 0, onehot = 1 };

// A square is given by `side` alone (rows and cols 0); any other shape by rows and cols (side 0).
// make_config writes every config in that one form, so equal boards have equal configs.
struct Config {
  std::size_t side = 4;
  std::size_t rows = 0, cols = 0;
  std::vector<std::uint8_t> goal;  // empty: the standard goal; else a permutation of the shape
  RewardKind reward = RewardKind::step;
  ObsKind obs = ObsKind::board;
  std::uint32_t max_steps = 400;  // truncation after this many steps, 1 to kMaxEpisodeSteps
  std::uint32_t scramble = 0;     // 0: uniform start boards; k: k random moves of the blank
  bool autoreset = false;

  common::Shape shape() const {
    return rows == 0 ? common::Shape{side, side} : common::Shape{rows, cols};
  }
};

// A batch's options as a caller gives them, in wide types so that any value can be checked.
// rows and cols 0: a square of `side`; else that shape (`side` unused). An empty goal is the
// standard one.
struct Options {
  std::int64_t side = 4;
  std::int64_t rows = 0, cols = 0;
  std::vector<std::int64_t> goal;
  std::int64_t num_envs = 1;
  std::int64_t reward = 0;  // a RewardKind
  std::int64_t obs = 0;     // an ObsKind
  std::int64_t max_steps = 400;
  std::int64_t scramble = 0;
  bool autoreset = false;
};

// "" when the options are usable (and `out` is their config), else the reason in words, each
// naming the option and the value given: "side must be 2 to 16, got 17".
std::string make_config(const Options& options, Config& out);

// "" when the config is usable, else the reason in words (make_config's texts).
std::string check_config(const Config& config);

// "" for a side in the limits, else "side must be 2 to 16, got <side>".
std::string side_error(std::int64_t side);

// "" for a shape in the limits: a square is checked as a side (side_error), another shape by its
// rows and cols, "rows must be 1 to 16, got 17" (cols alike).
std::string shape_error(std::int64_t rows, std::int64_t cols);

// "" for a goal of `cells` values holding each of 0..cells-1 once, else why not.
std::string goal_error(std::span<const std::int64_t> goal, std::size_t cells);

// The refusal of a batch too large for kMaxBufferBytes; `num_envs` as the caller wrote it.
std::string too_many_envs_error(const std::string& num_envs);

// The most environments a batch of this config may hold. REQUIRES: check_config(config) is "".
std::uint64_t max_num_envs(const Config& config);

// The default step limit for a shape of n cells: 50 up to 4 cells, 200 up to 9, else 25 * n (on
// squares: 50 for 2x2, 200 for 3x3, 25 * side * side from 4 on). REQUIRES: a shape in the limits.
std::uint32_t default_max_steps(common::Shape shape);

class Batch {
 public:
  // REQUIRES: check_config(config) is "" and 1 <= num_envs <= max_num_envs(config). Throws
  // std::bad_alloc.
  Batch(const Config& config, std::size_t num_envs);

  const Config& config() const { return config_; }
  std::size_t num_envs() const { return num_envs_; }
  std::size_t cells_per_env() const { return n_; }
  std::size_t obs_per_env() const { return obs_per_env_; }

  void seed(std::size_t env, std::uint64_t seed) { rngs_.at(env).seed_with(seed); }
  // A new start board for `env` from its generator; its outputs are written.
  void reset(std::size_t env);
  // The goal's cells (the standard goal written out when the config's is empty).
  const std::uint8_t* goal() const { return goal_.data(); }

  // `env` starts from the given board. REQUIRES: a permutation of 0..n-1 that reaches the goal.
  void set_board(std::size_t env, const std::uint8_t* cells);
  // One step of every environment. REQUIRES: actions[i] in 0..3 for every i.
  void step(const std::int64_t* actions);

  // Output buffers, rewritten by every step and reset.
  std::uint8_t* observations() { return obs_.data(); }
  double* rewards() { return rewards_.data(); }
  bool* terminations() { return terminations_.get(); }
  bool* truncations() { return truncations_.get(); }
  bool* masks() { return masks_.get(); }  // num_envs x 4

  const std::uint8_t* cells(std::size_t env) const { return &cells_.at(env * n_); }
  std::uint32_t distance(std::size_t env) const { return h_.at(env); }
  std::uint32_t steps(std::size_t env) const { return steps_.at(env); }

  // The whole state as bytes, and back: load() checks everything it reads and rebuilds what
  // follows from the boards. Squares with the standard goal keep the first format (KGYB1, the
  // side in one byte); other shapes and goals take the second (KGYB2: rows, cols and the goal). It
  // returns "" and sets `out`, or returns why the bytes were refused.
  std::string save() const;
  static std::string load(const std::string& bytes, std::unique_ptr<Batch>& out);

 private:
  void start(std::size_t env);  // steps 0, distance and outputs from the cells
  void write_outputs(std::size_t env);

  Config config_;
  std::size_t num_envs_, n_, obs_per_env_;
  std::vector<CellIndex> neighbour_;     // n x 4: the blank's next cell per action, or kOffBoard
  std::vector<std::uint8_t> goal_;       // n cells
  std::vector<std::uint8_t> manhattan_;  // n x n: a tile's distance from a cell to its goal cell
  std::vector<std::uint8_t> cells_;
  std::vector<std::uint8_t> blank_;
  std::vector<std::uint32_t> h_, steps_;
  std::vector<std::uint8_t> pending_reset_;
  std::vector<Rng> rngs_;
  std::vector<std::uint8_t> obs_;
  std::vector<double> rewards_;
  std::unique_ptr<bool[]> terminations_, truncations_, masks_;
};

}  // namespace korvane::gym

#endif  // KORVANE_GYM_BATCH_H_
