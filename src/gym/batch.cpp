// A batch of environments: its options' checks, step, resets and saved state.
#include "src/gym/batch.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "src/gym/start_board.h"

namespace korvane::gym {

namespace {

// Checks a batch's options, builds the lookup tables its boards share, steps and resets the
// environments, and turns the whole state into bytes and back. The checks return a text, empty
// when all is well; make_config chains them and writes the one normal form of a config, and
// check_config holds a finished config to that form. The constructor derives the neighbour and
// distance tables, which step then reads instead of working out geometry. Reset, set_board and
// load all end in start, which rebuilds blank, distance and outputs from the cells, so cells must
// be written before it runs.
std::string range_error(const char* name, std::int64_t value, std::int64_t low, std::int64_t high) {
  if (value >= low && value <= high) return "";
  return std::string(name) + " must be " + std::to_string(low) + " to " + std::to_string(high) +
         ", got " + std::to_string(value);
}

// The bytes of buffers one environment takes (observation, cells and the rest), as a bound.
std::uint64_t bytes_per_env(const Config& config) {
  // The n or n * n is the observation, 2 * n more than covers the cells, and 64 covers the fixed
  // part: blank 1, distance 4, steps 4, pending mark 1, generator words 32, reward 8, two flags
  // and four mask bytes, 56 in all. A new per-environment buffer has to fit in this sum too. The
  // tables shared by the batch are not counted.
  const std::uint64_t n = config.shape().cells();
  return (config.obs == ObsKind::onehot ? n * n : n) + 2 * n + 64;
}

}  // namespace

std::string side_error(std::int64_t side) {
  return range_error("side", side, static_cast<std::int64_t>(kMinSide),
                     static_cast<std::int64_t>(kMaxSide));
}

// Equal sides go through the stricter side check, so 1x1 is refused while 1x5 passes. With both
// values out of range only the rows are reported.
std::string shape_error(std::int64_t rows, std::int64_t cols) {
  if (rows == cols) return side_error(rows);
  const auto most = static_cast<std::int64_t>(kMaxSide);
  std::string error = range_error("rows", rows, 1, most);
  if (error.empty()) error = range_error("cols", cols, 1, most);
  return error;
}

// Checks only that the values are a permutation; whether a board can reach this goal is a separate
// question, asked by solvable() in load.
std::string goal_error(std::span<const std::int64_t> goal, std::size_t cells) {
  const std::string wanted = "goal must hold each of 0 to " + std::to_string(cells - 1) +
                             " once in " + std::to_string(cells) + " cells";
  if (goal.size() != cells) return wanted + ", got " + std::to_string(goal.size()) + " values";
  std::vector<bool> seen(cells, false);
  for (const std::int64_t v : goal) {
    // The order matters: the sign is tested before the cast to unsigned, and the range before the
    // value indexes `seen`. With the size already equal to `cells`, no repeat and no value out of
    // range means that none is missing.
    if (v < 0 || static_cast<std::uint64_t>(v) >= cells || seen[static_cast<std::size_t>(v)]) {
      return wanted;
    }
    seen[static_cast<std::size_t>(v)] = true;
  }
  return "";
}

std::string too_many_envs_error(const std::string& num_envs) {
  return "num_envs " + num_envs + " needs more than " + kMaxBufferText +
         " of buffers; use fewer environments";
}

// Rounds down. A 16x16 board observation takes 256 + 512 + 64 = 832 bytes, so 2^30 / 832 allows
// 1290555 environments; one-hot takes 65536 + 576 = 66112 bytes and allows 16241.
std::uint64_t max_num_envs(const Config& config) {
  return kMaxBufferBytes / bytes_per_env(config);
}

// The first failing check decides the text, and `out` is written only on success.
std::string make_config(const Options& options, Config& out) {
  // Both must be 0 to mean a square: rows 0 with cols 5 counts as a shape and is refused for its
  // rows.
  const bool by_side = options.rows == 0 && options.cols == 0;
  const std::int64_t rows = by_side ? options.side : options.rows;
  const std::int64_t cols = by_side ? options.side : options.cols;
  std::string error = shape_error(rows, cols);
  // Made before the error is looked at, so its numbers mean something only while `error` is empty;
  // the goal check below therefore waits for that.
  const common::Shape shape{static_cast<std::size_t>(rows), static_cast<std::size_t>(cols)};
  if (error.empty() && !options.goal.empty()) error = goal_error(options.goal, shape.cells());
  if (error.empty())
    error = range_error("max_episode_steps", options.max_steps, 1, kMaxEpisodeSteps);
  // 0 asks for uniform start boards; the package's option is None for it.
  if (error.empty() && options.scramble != 0) {
    error = range_error("scramble", options.scramble, 1, kMaxScramble);
  }
  if (error.empty() && options.reward != 0 && options.reward != 1) error = "unknown reward kind";
  if (error.empty() && options.obs != 0 && options.obs != 1) error = "unknown observation kind";
  if (error.empty() && options.num_envs < 1) error = "num_envs must be at least 1";
  // The narrowing casts below rely on this return: past it, each value is known to fit its field
  // in Config.
  if (!error.empty()) return error;
  Config config;
  if (shape.square()) {
    config.side = shape.rows;
  } else {
    config.side = 0;
    config.rows = shape.rows;
    config.cols = shape.cols;
  }
  // The standard goal written out is the standard goal: kept empty, so that it has one form.
  bool standard = true;
  // On 3x3 the standard goal reads 1 to 8, then (8 + 1) % 9 = 0. An empty goal skips the loop and
  // stays standard.
  for (std::size_t i = 0; i < options.goal.size(); ++i) {
    standard = standard && options.goal[i] == static_cast<std::int64_t>((i + 1) % shape.cells());
  }
  if (!standard) config.goal.assign(options.goal.begin(), options.goal.end());
  config.reward = static_cast<RewardKind>(options.reward);
  config.obs = static_cast<ObsKind>(options.obs);
  config.max_steps = static_cast<std::uint32_t>(options.max_steps);
  config.scramble = static_cast<std::uint32_t>(options.scramble);
  config.autoreset = options.autoreset;
  // Comes last because max_num_envs needs a finished config: the cost depends on the shape and the
  // observation kind. The cast keeps the value, as num_envs is at least 1 here.
  if (static_cast<std::uint64_t>(options.num_envs) > max_num_envs(config)) {
    return too_many_envs_error(std::to_string(options.num_envs));
  }
  out = config;
  return "";
}

std::string check_config(const Config& config) {
  // Only a config in make_config's one form passes: a square by its side, another shape by rows
  // and cols, a goal of the shape that is not the standard one.
  const bool by_side = config.rows == 0 && config.cols == 0;
  // The first test refuses a config that gives both a side and a shape, or neither; the second
  // refuses a square spelled as rows and cols.
  if (by_side == (config.side == 0) || (!by_side && config.rows == config.cols)) {
    return "a square is given by its side, another shape by rows and cols";
  }
  // Clamps instead of wrapping: a size beyond INT64_MAX would turn negative in the cast, and the
  // error text would name a wrong number. The clamped value is still far out of range.
  const auto wide = [](std::size_t v) {
    return static_cast<std::int64_t>(std::min<std::size_t>(v, INT64_MAX));
  };
  // num_envs keeps its default of 1, so the buffer limit is tested for a single environment only;
  // the real count is the caller's to check.
  Options options;
  options.side = wide(config.side);
  options.rows = wide(config.rows);
  options.cols = wide(config.cols);
  options.goal.assign(config.goal.begin(), config.goal.end());
  options.reward = static_cast<std::int64_t>(config.reward);
  options.obs = static_cast<std::int64_t>(config.obs);
  options.max_steps = config.max_steps;
  options.scramble = config.scramble;
  options.autoreset = config.autoreset;
  Config checked;
  std::string error = make_config(options, checked);
  // make_config drops a goal that equals the standard one, so a difference in size shows that the
  // config had it written out.
  if (error.empty() && checked.goal.size() != config.goal.size()) {
    error = "the standard goal is given as none";
  }
  return error;
}

std::uint32_t default_max_steps(common::Shape shape) {
  const std::size_t n = shape.cells();
  if (n <= 4) return 50;
  if (n <= 9) return 200;
  return static_cast<std::uint32_t>(25 * n);
}

// Members are initialised in the order the class declares them: n_ and obs_per_env_ must stay
// declared ahead of the buffers sized by them.
Batch::Batch(const Config& config, std::size_t num_envs)
    : config_(config),
      num_envs_(num_envs),
      n_(config.shape().cells()),
      obs_per_env_(config.obs == ObsKind::onehot ? n_ * n_ : n_),
      neighbour_(n_ * 4, kOffBoard),
      goal_(config.goal),
      manhattan_(n_ * n_, 0),
      cells_(num_envs * n_, 0),
      blank_(num_envs, 0),
      h_(num_envs, 0),
      steps_(num_envs, 0),
      pending_reset_(num_envs, 0),
      rngs_(num_envs),
      obs_(num_envs * obs_per_env_, 0),
      rewards_(num_envs, 0.0),
      terminations_(new bool[num_envs]()),
      truncations_(new bool[num_envs]()),
      masks_(new bool[num_envs * 4]()) {
  const common::Shape shape = config.shape();
  const std::size_t cols = shape.cols;
  // Only goal_ is filled in; config_.goal stays empty, which is how save recognises the standard
  // goal.
  if (goal_.empty()) {
    goal_.resize(n_);
    for (std::size_t i = 0; i < n_; ++i) goal_[i] = static_cast<std::uint8_t>((i + 1) % n_);
  }
  std::vector<std::size_t> home(n_, 0);  // the goal cell of each tile
  for (std::size_t pos = 0; pos < n_; ++pos) home.at(goal_[pos]) = pos;
  for (std::size_t pos = 0; pos < n_; ++pos) {
    const std::size_t row = shape.row_of(pos), col = shape.col_of(pos);
    // Four entries per cell in action order U, D, L, R; those left at kOffBoard are the board's
    // edges. On 4x4, cell 5 gets 1, 9, 4, 6 and cell 0 gets kOffBoard, 4, kOffBoard, 1.
    auto* next = &neighbour_[pos * 4];
    if (row > 0) next[0] = static_cast<CellIndex>(pos - cols);
    if (row + 1 < shape.rows) next[1] = static_cast<CellIndex>(pos + cols);
    if (col > 0) next[2] = static_cast<CellIndex>(pos - 1);
    if (col + 1 < cols) next[3] = static_cast<CellIndex>(pos + 1);
    // Starts at 1 so that the blank's row stays all zero and the sum in start counts tiles only.
    for (std::size_t tile = 1; tile < n_; ++tile) {
      const std::size_t goal_row = shape.row_of(home[tile]), goal_col = shape.col_of(home[tile]);
      // The larger coordinate comes first because the values are unsigned. The sum is at most 15 +
      // 15 = 30 and fits a byte.
      const std::size_t d = (row > goal_row ? row - goal_row : goal_row - row) +
                            (col > goal_col ? col - goal_col : goal_col - col);
      manhattan_[tile * n_ + pos] = static_cast<std::uint8_t>(d);
    }
  }
  // Every environment holds a valid board from the start (the goal), so any call order is safe.
  for (std::size_t env = 0; env < num_envs_; ++env) {
    std::memcpy(&cells_[env * n_], goal_.data(), n_);
    start(env);
  }
}

// Rebuilds all that follows from the cells by a full scan; step then keeps blank and distance up
// to date move by move. Rewards and the two end flags are left as they are.
void Batch::start(std::size_t env) {
  const std::uint8_t* c = &cells_[env * n_];
  std::uint32_t h = 0;
  for (std::size_t pos = 0; pos < n_; ++pos) {
    if (c[pos] == 0) blank_[env] = static_cast<std::uint8_t>(pos);
    h += manhattan_[c[pos] * n_ + pos];
  }
  h_[env] = h;
  steps_[env] = 0;
  pending_reset_[env] = 0;
  write_outputs(env);
}

// Reads blank_ for the mask, so it must run after both the cells and blank_ are current.
void Batch::write_outputs(std::size_t env) {
  const std::uint8_t* c = &cells_[env * n_];
  std::uint8_t* o = &obs_[env * obs_per_env_];
  if (config_.obs == ObsKind::board) {
    std::memcpy(o, c, n_);
  } else {
    // Cleared first, or the ones of the previous board would remain. Each cell owns n_ bytes: on
    // 2x2, tile 3 in cell 1 sets byte 1 * 4 + 3 = 7.
    std::memset(o, 0, obs_per_env_);
    for (std::size_t pos = 0; pos < n_; ++pos) o[pos * n_ + c[pos]] = 1;
  }
  const CellIndex* next = &neighbour_[blank_[env] * 4];
  bool* mask = &masks_[env * 4];
  for (std::size_t a = 0; a < 4; ++a) mask[a] = next[a] != kOffBoard;
}

void Batch::reset(std::size_t env) {
  // at() throws for an environment past the last, before the unchecked rngs_[env] below is
  // reached.
  std::uint8_t* c = &cells_.at(env * n_);
  const Goal goal(config_.goal);
  if (config_.scramble == 0) {
    draw_uniform(config_.shape(), goal, rngs_[env], c);
  } else {
    draw_scrambled(config_.shape(), goal, config_.scramble, rngs_[env], c);
  }
  start(env);
}

void Batch::set_board(std::size_t env, const std::uint8_t* cells) {
  // The cells are copied unchecked; load tests the permutation and solvability before it calls
  // this.
  std::memcpy(&cells_.at(env * n_), cells, n_);
  start(env);
}

void Batch::step(const std::int64_t* actions) {
  const bool shaped = config_.reward == RewardKind::manhattan;
  const std::uint32_t limit = config_.max_steps;
  for (std::size_t env = 0; env < num_envs_; ++env) {
    // Without autoreset the mark is still kept, and saved, but has no effect here.
    if (config_.autoreset && pending_reset_[env]) {
      // start, called by reset, clears the pending mark and the step count, so the next step plays
      // normally. Rewards and flags are cleared here because reset does not touch them.
      reset(env);
      rewards_[env] = 0.0;
      terminations_[env] = false;
      truncations_[env] = false;
      continue;
    }
    std::uint8_t* c = &cells_[env * n_];
    const std::size_t blank = blank_[env];
    // The mask keeps the index inside the four entries of the blank's cell.
    const std::size_t action = static_cast<std::size_t>(actions[env]) & 3;
    const CellIndex target = neighbour_[blank * 4 + action];
    std::int64_t drop = 0;
    if (target != kOffBoard) {
      const std::uint8_t tile = c[target];
      const std::uint8_t* md = &manhattan_[tile * n_];
      // The tile slides from `target` into the blank, the opposite way to the blank. One cell
      // changes its distance by exactly 1, so drop is 1 when it nears its goal cell and -1 when it
      // moves away; a move off the board leaves 0.
      drop = static_cast<std::int64_t>(md[target]) - md[blank];
      c[blank] = tile;
      c[target] = 0;
      blank_[env] = static_cast<std::uint8_t>(target);  // a cell: below n <= 256
      h_[env] = static_cast<std::uint32_t>(h_[env] - drop);
    }
    if (steps_[env] < UINT32_MAX) ++steps_[env];  // saturates: stepping on past the end is allowed
    const std::uint32_t steps = steps_[env];
    // A distance of 0 puts every tile on its goal cell, which leaves the blank on its own: no
    // board comparison is needed.
    const bool solved = h_[env] == 0;
    // Solving wins over the limit: a board solved on the last allowed step is terminated, not
    // truncated.
    const bool truncated = !solved && steps >= limit;
    // With the manhattan kind a step nearer gives -1 + 1 = 0, a step away -2, a move off the board
    // -1, and the solving move 0 + 1 = 1.
    rewards_[env] = (solved ? 0.0 : -1.0) + (shaped ? static_cast<double>(drop) : 0.0);
    terminations_[env] = solved;
    truncations_[env] = truncated;
    pending_reset_[env] = solved || truncated;
    write_outputs(env);
  }
}

namespace {

// The first four bytes of a saved state, then its format: '1' (a square with the standard goal,
// its side in one byte) or '2' (rows and cols in a byte each, then the goal after the options).
constexpr char kMagic[4] = {'K', 'G', 'Y', 'B'};
constexpr std::size_t kHead = sizeof kMagic + 1;

// Low byte first, whatever the machine's own order: 400 in 4 bytes is 0x90, 0x01, 0, 0. Bits above
// the given width are dropped.
void put(std::string& out, std::uint64_t value, std::size_t bytes) {
  for (std::size_t i = 0; i < bytes; ++i) out.push_back(static_cast<char>(value >> (8 * i)));
}

// Reads what put wrote. A read past the end returns 0 and clears `ok`, which stays false, so a
// caller may read several fields and test once. It refers to the string, which must outlive it.
struct Reader {
  const std::string& s;
  std::size_t at = 0;
  bool ok = true;
  std::uint64_t get(std::size_t bytes) {
    // The subtraction cannot wrap: `at` starts at kHead, which load has checked against the size,
    // and grows only by bytes known to be there.
    if (s.size() - at < bytes) {
      ok = false;
      return 0;
    }
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < bytes; ++i) {
      // Through unsigned char first: where char is signed, a byte such as 0x90 would otherwise
      // spread its sign over the higher bits.
      v |= static_cast<std::uint64_t>(static_cast<unsigned char>(s[at + i])) << (8 * i);
    }
    at += bytes;
    return v;
  }
};

}  // namespace

// The field order is the format, and load reads it back in the same order. One 4x4 environment
// with the standard goal takes 25 bytes ahead of the boards and 16 + 4 + 1 + 32 = 53 for its own
// state, 78 in all. Rewards and end flags are not saved.
std::string Batch::save() const {
  const bool first_format = config_.rows == 0 && config_.goal.empty();
  std::string out(kMagic, sizeof kMagic);
  out.push_back(first_format ? '1' : '2');
  if (first_format) {
    put(out, config_.side, 1);
  } else {
    const common::Shape shape = config_.shape();
    put(out, shape.rows, 1);
    put(out, shape.cols, 1);
  }
  put(out, static_cast<std::uint8_t>(config_.reward), 1);
  put(out, static_cast<std::uint8_t>(config_.obs), 1);
  put(out, config_.autoreset ? 1 : 0, 1);
  put(out, config_.max_steps, 4);
  put(out, config_.scramble, 4);
  if (!first_format) {
    put(out, config_.goal.empty() ? 0 : 1, 1);
    out.append(config_.goal.begin(), config_.goal.end());
  }
  put(out, num_envs_, 8);
  for (std::size_t env = 0; env < num_envs_; ++env) {
    out.append(reinterpret_cast<const char*>(&cells_[env * n_]), n_);
    put(out, steps_[env], 4);
    put(out, pending_reset_[env], 1);
    for (std::uint64_t word : rngs_[env].state) put(out, word, 8);
  }
  return out;
}

// Fills a local batch and hands it over at the very end, so a refusal leaves `out` untouched.
std::string Batch::load(const std::string& bytes, std::unique_ptr<Batch>& out) {
  const std::string refused = "not a saved environment state";
  if (bytes.size() < kHead || bytes.compare(0, sizeof kMagic, kMagic, sizeof kMagic) ||
      (bytes[sizeof kMagic] != '1' && bytes[sizeof kMagic] != '2')) {
    return refused;
  }
  const bool first_format = bytes[sizeof kMagic] == '1';
  Reader r{bytes, kHead};
  Config config;
  if (first_format) {
    config.side = r.get(1);
  } else {
    const std::size_t rows = r.get(1), cols = r.get(1);
    if (rows == cols) {
      config.side = rows;
    } else {
      config.side = 0;
      config.rows = rows;
      config.cols = cols;
    }
  }
  const auto reward = r.get(1), obs = r.get(1), autoreset = r.get(1);
  config.reward = static_cast<RewardKind>(reward);
  config.obs = static_cast<ObsKind>(obs);
  config.max_steps = static_cast<std::uint32_t>(r.get(4));
  config.scramble = static_cast<std::uint32_t>(r.get(4));
  bool bad = false;
  if (!first_format) {
    // A goal flag, then the goal; a square with the standard goal is written in the first format.
    const common::Shape shape = config.shape();
    const auto has_goal = r.get(1);
    // Gives each state a single encoding, and limits the shape before its cell count drives the
    // goal loop below.
    bad = has_goal > 1 || (has_goal == 0 && config.rows == 0) ||
          !shape_error(static_cast<std::int64_t>(shape.rows), static_cast<std::int64_t>(shape.cols))
               .empty();
    for (std::size_t i = 0; !bad && has_goal == 1 && i < shape.cells(); ++i) {
      config.goal.push_back(static_cast<std::uint8_t>(r.get(1)));
    }
  }
  const std::uint64_t num_envs = r.get(8);
  if (!r.ok || bad || reward > 1 || obs > 1 || autoreset > 1 || !check_config(config).empty()) {
    return refused;
  }
  config.autoreset = autoreset == 1;
  const std::size_t n = config.shape().cells();
  const std::size_t per_env = n + 4 + 1 + 32;
  // The division bounds num_envs first, so that the product in the last test cannot overflow. That
  // test then wants the exact length, refusing trailing bytes as well as missing ones.
  if (num_envs < 1 || num_envs > (bytes.size() - r.at) / per_env ||
      num_envs > max_num_envs(config) || bytes.size() - r.at != num_envs * per_env) {
    return refused;
  }
  auto batch = std::make_unique<Batch>(config, num_envs);
  for (std::size_t env = 0; env < num_envs; ++env) {
    std::array<std::uint8_t, kMaxSide * kMaxSide> cells{};
    std::array<bool, kMaxSide * kMaxSide> seen{};
    for (std::size_t i = 0; i < n; ++i) {
      const auto v = r.get(1);
      // n values below n without a repeat make a permutation; the range test must come first, as
      // it guards the index into `seen`.
      if (v >= n || seen[v]) return refused;
      seen[v] = true;
      cells[i] = static_cast<std::uint8_t>(v);
    }
    if (!solvable(config.shape(), batch->goal_, cells.data())) return refused;
    // set_board zeroes the step count and the pending mark, so the saved ones have to be stored
    // after it.
    batch->set_board(env, cells.data());
    batch->steps_[env] = static_cast<std::uint32_t>(r.get(4));
    const auto pending = r.get(1);
    if (pending > 1) return refused;
    batch->pending_reset_[env] = static_cast<std::uint8_t>(pending);
    Rng& rng = batch->rngs_[env];
    for (auto& word : rng.state) word = r.get(8);
    // xoshiro's one forbidden state (all zero) would only ever give zeros.
    if (rng.state == std::array<std::uint64_t, 4>{}) return refused;
  }
  if (!r.ok) return refused;
  out = std::move(batch);
  return "";
}

}  // namespace korvane::gym
