// Creation of a game: the solved layout, the start time and the scramble.
#include "src/engine/game.h"

#include <unistd.h>

#include <new>

#include "src/engine/moves.h"
#include "src/engine/random.h"
#include "src/engine/uint128.h"

namespace korvane::engine {
namespace {

constexpr std::uint64_t kCapacityLimit = std::uint64_t{1} << 61;  // mode*4 bytes must fit int64
constexpr int kShuffleMoves = 1000;

// Refuses, before anything is allocated, a board whose two grids alone need more bytes than
// the machine's physical memory: allocating them would only end in the OOM killer.
void check_fits_in_memory(std::uint64_t mode) {
  const UInt128 per_grid =
      static_cast<UInt128>(mode) * (static_cast<UInt128>(mode) * sizeof(Cell) + sizeof(Row));
  const UInt128 needed = 2 * per_grid;
  // Small boards skip the query of the machine's memory (a system call).
  constexpr UInt128 kAlwaysFits = UInt128{16} << 20;
  if (needed <= kAlwaysFits) return;
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long page_size = sysconf(_SC_PAGESIZE);
  if (pages > 0 && page_size > 0 &&
      needed > static_cast<UInt128>(pages) * static_cast<UInt128>(page_size)) {
    throw std::bad_alloc();
  }
  if (mode > static_cast<std::uint64_t>(SIZE_MAX / sizeof(Row))) throw std::bad_alloc();
}

// `mode` rows of r*mode+c+1 (32-bit wrapping), the solved layout without its blank.
Grid numbered_grid(std::uint64_t mode) {
  const auto side = static_cast<std::size_t>(mode);
  Grid grid(side);
  std::uint32_t first = 1;  // r*mode+1 modulo 2^32
  for (Row& row : grid) {
    row.resize(side);
    std::uint32_t number = first;
    for (Cell& cell : row) cell = static_cast<Cell>(number++);
    first += static_cast<std::uint32_t>(mode);
  }
  return grid;
}

// Draws the 1000 letters first, then applies them in order: the same moves as drawing before
// each one, in a tighter loop.
void shuffle(PuzzleCore& game) {
  std::uint8_t draws[kShuffleMoves];
  thread_random().fill_below_4(draws, kShuffleMoves);
  char letters[kShuffleMoves];
  for (int i = 0; i < kShuffleMoves; ++i) {
    letters[i] = static_cast<char>(kShuffleDirections[draws[i]]);
  }
  move_tiles(game, std::string_view(letters, kShuffleMoves));
}

}  // namespace

PuzzleCore new_game(std::uint64_t mode) {
  check(mode < kCapacityLimit, "capacity overflow");
  check_fits_in_memory(mode);
  PuzzleCore game;
  game.mode = mode;
  game.board = numbered_grid(mode);
  game.goal = numbered_grid(mode);
  // For mode 0, mode-1 wraps to 2^64-1 and the empty grid has no such row: a bounds fault.
  cell_at(row_at(game.board, mode - 1), mode - 1) = 0;
  cell_at(row_at(game.goal, mode - 1), mode - 1) = 0;
  game.start_ms = unix_millis();
  game.cmds.clear();
  game.cmds.reserve(kShuffleMoves);
  shuffle(game);
  return game;
}

Grid get_puzzle(const PuzzleCore& game) {
  return game.board;
}

std::string get_cmds_str(const PuzzleCore& game) {
  return game.cmds;
}

}  // namespace korvane::engine
