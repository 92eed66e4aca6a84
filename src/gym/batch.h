// A batch of sliding-puzzle environments stepped together: the state of every environment and
// the output buffers a step writes (observations, rewards, terminations, truncations, action
// masks), allocated once. One environment is a batch of one.
//
// Rules: action 0 U, 1 D, 2 L, 3 R names where the blank goes; a move off the board leaves the
// board as it is and still costs a step. Reward -1 per step, 0 for the step that solves; the
// manhattan kind adds the drop of the Manhattan distance (shaping by a potential, so the best
// policies stay the same). Terminated once solved; truncated when the step limit is reached
// unsolved. With autoreset, an environment that ended draws a new start board on its next step
// (that step's action is ignored, reward 0, neither flag set).
//
// Contract: sides kMinSide to kMaxSide (one byte a cell). Nothing allocates after construction;
// step() and reset() never fail. Not thread-safe: one caller at a time per batch.
#ifndef KORVANE_GYM_BATCH_H_
#define KORVANE_GYM_BATCH_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "src/common/random.h"

namespace korvane::gym {

using common::Rng;

// The limits of a batch, in this one place (korvane_gym._native exports them to Python).
inline constexpr std::size_t kMinSide = 2;
inline constexpr std::size_t kMaxSide = 16;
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

struct Config {
  std::size_t side = 4;
  RewardKind reward = RewardKind::step;
  ObsKind obs = ObsKind::board;
  std::uint32_t max_steps = 400;  // truncation after this many steps, 1 to kMaxEpisodeSteps
  std::uint32_t scramble = 0;     // 0: uniform start boards; k: k random moves of the blank
  bool autoreset = false;
};

// A batch's options as a caller gives them, in wide types so that any value can be checked.
struct Options {
  std::int64_t side = 4;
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

// The refusal of a batch too large for kMaxBufferBytes; `num_envs` as the caller wrote it.
std::string too_many_envs_error(const std::string& num_envs);

// The most environments a batch of this config may hold. REQUIRES: check_config(config) is "".
std::uint64_t max_num_envs(const Config& config);

// The default step limit for a side: 50 for 2, 200 for 3, 25 * side * side from 4 on.
std::uint32_t default_max_steps(std::size_t side);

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
  // `env` starts from the given board. REQUIRES: a solvable permutation of 0..n-1.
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
  // follows from the boards. It returns "" and sets `out`, or returns why the bytes were refused.
  std::string save() const;
  static std::string load(const std::string& bytes, std::unique_ptr<Batch>& out);

 private:
  void start(std::size_t env);  // steps 0, distance and outputs from the cells
  void write_outputs(std::size_t env);

  Config config_;
  std::size_t num_envs_, n_, obs_per_env_;
  std::vector<CellIndex> neighbour_;     // n x 4: the blank's next cell per action, or kOffBoard
  std::vector<std::uint8_t> manhattan_;  // n x n: a tile's distance from a cell to its goal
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
