// Engine benchmark: the cost of new_game and of one move_sequence character at several sides.
// Plain std::chrono; each figure is the best of a few repetitions.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "src/engine/elapsed.h"
#include "src/engine/game.h"
#include "src/engine/moves.h"
#include "src/engine/random.h"

namespace {

using Clock = std::chrono::steady_clock;
using korvane::engine::PuzzleCore;

// Keeps the optimiser from dropping a result.
template <typename T>
void keep(const T& value) {
  asm volatile("" : : "r,m"(value) : "memory");
}

template <typename Body>
double best_ns(int repetitions, std::uint64_t operations, Body&& body) {
  double best = 1e300;
  for (int i = 0; i < repetitions; ++i) {
    const auto start = Clock::now();
    body();
    const std::chrono::duration<double, std::nano> spent = Clock::now() - start;
    best = std::min(best, spent.count() / static_cast<double>(operations));
  }
  return best;
}

// A text of random direction letters, lower and upper case, that rarely solves the board.
std::string random_letters(std::size_t length, bool lower) {
  korvane::engine::Random rng({0x9E3779B97F4A7C15, 2, 3, 4});
  const char* letters = lower ? "udlr" : "UDLR";
  std::string text(length, 'U');
  for (char& c : text) c = letters[rng.uniform_below(4)];
  return text;
}

void bench_new_game(std::uint64_t mode, int games) {
  const double ns = best_ns(5, static_cast<std::uint64_t>(games), [&] {
    for (int i = 0; i < games; ++i) keep(korvane::engine::new_game(mode));
  });
  std::printf("new_game(%llu)                    %12.1f ns/game\n",
              static_cast<unsigned long long>(mode), ns);
}

// Cost per applied character: each call starts from the same scrambled game, and calls
// repeat until `length` characters were applied in all (a call ends early when it solves).
void bench_sequence(std::uint64_t mode, std::size_t length, bool lower) {
  const std::string text = random_letters(length, lower);
  const PuzzleCore start = korvane::engine::new_game(mode);
  double best = 1e300;
  for (int repetition = 0; repetition < 3; ++repetition) {
    double spent_ns = 0;
    std::size_t applied = 0;
    while (applied < length) {
      PuzzleCore game = start;
      const auto t0 = Clock::now();
      keep(korvane::engine::move_sequence(game, text));
      const std::chrono::duration<double, std::nano> spent = Clock::now() - t0;
      spent_ns += spent.count();
      applied += game.cmds.size();
    }
    best = std::min(best, spent_ns / static_cast<double>(applied));
  }
  std::printf("move_sequence mode %-5llu %s   %12.2f ns/char\n",
              static_cast<unsigned long long>(mode), lower ? "lower" : "upper", best);
}

// A short text applied to one game over and over: the fixed cost of a call.
void bench_short_sequence(std::uint64_t mode, const char* text, int calls) {
  PuzzleCore game = korvane::engine::new_game(mode);
  const double ns = best_ns(5, static_cast<std::uint64_t>(calls), [&] {
    for (int i = 0; i < calls; ++i) keep(korvane::engine::move_sequence(game, text));
  });
  std::printf("move_sequence(\"%s\") mode %-5llu     %12.2f ns/call\n", text,
              static_cast<unsigned long long>(mode), ns);
}

void bench_move_tile(std::uint64_t mode, int moves) {
  PuzzleCore game = korvane::engine::new_game(mode);
  const double ns = best_ns(5, static_cast<std::uint64_t>(moves), [&] {
    for (int i = 0; i < moves; ++i) {
      keep(korvane::engine::move_tile(game, (i & 1) != 0 ? U'U' : U'D'));
    }
    game.cmds.clear();
  });
  std::printf("move_tile mode %-5llu             %12.2f ns/move\n",
              static_cast<unsigned long long>(mode), ns);
}

void bench_duration(int calls) {
  PuzzleCore game = korvane::engine::new_game(4);
  const double ns = best_ns(5, static_cast<std::uint64_t>(calls), [&] {
    for (int i = 0; i < calls; ++i) keep(korvane::engine::duration(game));
  });
  std::printf("duration                         %12.1f ns/call\n", ns);
}

}  // namespace

int main() {
  for (std::uint64_t mode : {1, 2, 3, 4, 8, 16, 64, 256}) {
    bench_new_game(mode, mode <= 16 ? 20'000 : mode <= 64 ? 500 : 20);
  }
  for (std::uint64_t mode : {1, 2, 3, 4, 8, 16, 64, 256}) {
    const std::size_t length = mode <= 16 ? 1'000'000 : mode <= 64 ? 100'000 : 10'000;
    bench_sequence(mode, length, false);
    if (mode == 4) bench_sequence(mode, length, true);
  }
  bench_short_sequence(4, "UDLR", 1'000'000);
  bench_short_sequence(5, "UDLR", 1'000'000);
  for (std::uint64_t mode : {4, 1000}) bench_move_tile(mode, mode <= 16 ? 1'000'000 : 2'000);
  bench_duration(1'000'000);
  return 0;
}
