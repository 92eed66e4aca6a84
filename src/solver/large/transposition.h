// A transposition table for one iterative-deepening search: which boards an iteration has reached
// and at what depth, so a board reached again no shallower is not searched a second time.
//
// A board's key is exact (never a hash alone): the cell of every tile 1 .. cells-1 packed in
// `bits` bits each, a whole number of cells per 64-bit word; the blank's cell follows from them.
// StateKey<KW> holds KW words; key_words(side) says how many a side needs.
//
// Contract: the table is two-way set-associative and forgets entries when a set is full, which
// only costs repeated work; resize() empties it. Entries of earlier iterations (another stamp)
// count as absent. Memory comes zeroed from the system and is touched only where entries land; a
// failed allocation throws std::bad_alloc.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>

#include "src/solver/large/board.h"

namespace korvane::solver::large {

struct KeyLayout {
  unsigned bits = 0;      // per tile
  unsigned per_word = 0;  // tiles per word
};

// The layout of a side's keys, and how many words they take.
KeyLayout key_layout(std::size_t side);
unsigned key_words(std::size_t side);

template <unsigned KW>
struct StateKey {
  std::uint64_t w[KW] = {};

  bool operator==(const StateKey&) const = default;
  std::uint64_t hash() const {
    std::uint64_t h = 0x9E3779B97F4A7C15ull;
    for (unsigned i = 0; i < KW; ++i) {
      h = (h ^ w[i]) * 0xBF58476D1CE4E5B9ull;
      h ^= h >> 31;
    }
    return h * 0x94D049BB133111EBull;
  }
};

// Where each tile's cell sits in the key, for incremental updates.
template <unsigned KW>
class KeyPacker {
 public:
  explicit KeyPacker(std::size_t side) {
    const KeyLayout l = key_layout(side);
    for (std::size_t t = 1; t < side * side && t < kMaxCells; ++t) {
      word_[t] = static_cast<std::uint8_t>((t - 1) / l.per_word);
      shift_[t] = static_cast<std::uint8_t>(((t - 1) % l.per_word) * l.bits);
    }
    cells_ = side * side;
  }
  StateKey<KW> pack(const Grid& grid) const {
    StateKey<KW> k;
    for (std::size_t t = 1; t < cells_; ++t)
      k.w[word_[t]] |= std::uint64_t{grid.pos[t]} << shift_[t];
    return k;
  }
  // `tile` moved between cells a and b (either way).
  void move(StateKey<KW>& k, std::uint8_t tile, std::uint8_t a, std::uint8_t b) const {
    k.w[word_[tile]] ^= std::uint64_t(a ^ b) << shift_[tile];
  }

 private:
  std::uint8_t word_[kMaxCells] = {};
  std::uint8_t shift_[kMaxCells] = {};
  std::size_t cells_ = 0;
};

template <unsigned KW>
class TranspositionTable {
 public:
  explicit TranspositionTable(unsigned log2_entries) { resize(log2_entries); }
  ~TranspositionTable() { std::free(entries_); }

  // A fresh, empty table of 2^log2_entries entries (a search grows it between iterations).
  void resize(unsigned log2_entries) {
    Entry* fresh = static_cast<Entry*>(std::calloc(std::size_t{1} << log2_entries, sizeof(Entry)));
    if (fresh == nullptr) throw std::bad_alloc();
    std::free(entries_);
    entries_ = fresh;
    log2_ = log2_entries;
  }
  unsigned log2_size() const { return log2_; }
  TranspositionTable(const TranspositionTable&) = delete;
  TranspositionTable& operator=(const TranspositionTable&) = delete;

  // Records the board at depth g in iteration `stamp` (never 0). False when this iteration
  // reached it before at depth g or less: the caller skips it.
  bool visit(const StateKey<KW>& key, std::uint32_t stamp, std::uint16_t g) {
    const std::size_t set = static_cast<std::size_t>(key.hash() >> (64 - log2_)) & ~std::size_t{1};
    Entry* a = entries_ + set;
    Entry* b = a + 1;
    for (Entry* e : {a, b}) {
      if (e->stamp == stamp && e->key == key) {
        if (e->g <= g) return false;
        e->g = g;
        return true;
      }
    }
    // A stale entry goes first, else the deeper one (its subtree is the smaller).
    Entry* victim = a;
    if (a->stamp == stamp && (b->stamp != stamp || b->g > a->g)) victim = b;
    victim->key = key;
    victim->stamp = stamp;
    victim->g = g;
    return true;
  }

 private:
  struct Entry {
    StateKey<KW> key;
    std::uint32_t stamp;
    std::uint16_t g;
  };
  unsigned log2_ = 0;
  Entry* entries_ = nullptr;
};

}  // namespace korvane::solver::large
