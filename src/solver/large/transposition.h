// A transposition table for one iterative-deepening search: which boards an iteration has reached
// and at what depth, so a board reached again no shallower is not searched a second time.
//
// A board's key is exact (never a hash alone): the cell of every tile 1 .. cells-1 packed in
// `bits` bits each, a whole number of cells per 64-bit word; the blank's cell follows from them.
// StateKey<KW> holds KW words; key_words(cells) says how many a board of that many cells needs. KW
// = 0 is the wide layout's key: that many words in a vector, sized once (a table of such keys keeps
// each one's words in its entry, followed by the stamp and the depth).
//
// Contract: the table is two-way set-associative and forgets entries when a set is full, which
// only costs repeated work; resize() empties it. Entries of earlier iterations (another stamp)
// count as absent. Memory comes zeroed from the system and is touched only where entries land; a
// failed allocation throws std::bad_alloc.
#ifndef KORVANE_SOLVER_LARGE_TRANSPOSITION_H_
#define KORVANE_SOLVER_LARGE_TRANSPOSITION_H_

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <new>
#include <type_traits>
#include <vector>

#include "src/solver/large/board.h"

namespace korvane::solver::large {

struct KeyLayout {
  unsigned bits = 0;      // per tile
  unsigned per_word = 0;  // tiles per word
};

// The layout of the keys of a board of `cells` cells, and how many words they take.
KeyLayout key_layout(std::size_t cells);
unsigned key_words(std::size_t cells);

// The hash of a key's words.
inline std::uint64_t hash_words(const std::uint64_t* w, std::size_t n) {
  std::uint64_t h = 0x9E3779B97F4A7C15ull;
  for (std::size_t i = 0; i < n; ++i) {
    h = (h ^ w[i]) * 0xBF58476D1CE4E5B9ull;
    h ^= h >> 31;
  }
  return h * 0x94D049BB133111EBull;
}

// KW words; KW = 0 (the wide layout's): as many as key_words(cells), in a vector sized once.
template <unsigned KW>
struct StateKey {
  std::uint64_t w[KW] = {};

  StateKey() = default;
  explicit StateKey(std::size_t) {}
  bool operator==(const StateKey&) const = default;
  static constexpr std::size_t size() { return KW; }
  const std::uint64_t* data() const { return w; }
  std::uint64_t hash() const { return hash_words(w, KW); }
};

template <>
struct StateKey<0> {
  std::vector<std::uint64_t> w;

  StateKey() = default;
  explicit StateKey(std::size_t words) : w(words) {}
  bool operator==(const StateKey&) const = default;
  std::size_t size() const { return w.size(); }
  const std::uint64_t* data() const { return w.data(); }
  std::uint64_t hash() const { return hash_words(w.data(), w.size()); }
};

// Where each tile's cell sits in the key, for incremental updates.
template <unsigned KW, class L = CompactLayout>
class KeyPacker {
 public:
  explicit KeyPacker(std::size_t cells) : cells_(cells), words_(key_words(cells)) {
    size_to(word_, cells_);
    size_to(shift_, cells_);
    const KeyLayout l = key_layout(cells);
    for (std::size_t t = 1; t < cells_ && t < std::size(word_); ++t) {
      word_[t] = static_cast<Word>((t - 1) / l.per_word);
      shift_[t] = static_cast<std::uint8_t>(((t - 1) % l.per_word) * l.bits);
    }
  }
  // A key of the board's size, every word 0.
  StateKey<KW> blank_key() const { return StateKey<KW>(words_); }
  // The key of the board, written over `k` (of the board's size).
  void pack(const BasicGrid<L>& grid, StateKey<KW>& k) const {
    for (std::size_t i = 0; i < k.size(); ++i) k.w[i] = 0;
    for (std::size_t t = 1; t < cells_; ++t)
      k.w[word_[t]] |= std::uint64_t{grid.pos[t]} << shift_[t];
  }
  StateKey<KW> pack(const BasicGrid<L>& grid) const {
    StateKey<KW> k = blank_key();
    pack(grid, k);
    return k;
  }
  // `tile` moved between cells a and b (either way).
  void move(StateKey<KW>& k, typename L::Cell tile, typename L::Cell a, typename L::Cell b) const {
    k.w[word_[tile]] ^= std::uint64_t(a ^ b) << shift_[tile];
  }

 private:
  using Word = std::conditional_t<L::kCompact, std::uint8_t, std::uint32_t>;
  typename L::template PerCell<Word> word_{};
  typename L::template PerCell<std::uint8_t> shift_{};
  std::size_t cells_ = 0;
  std::size_t words_ = 0;
};

template <unsigned KW, class Depth = std::uint16_t>
class TranspositionTable {
 public:
  // `words`: of every key (KW when KW > 0).
  explicit TranspositionTable(unsigned log2_entries, std::size_t words = KW)
      : words_(KW > 0 ? KW : words) {
    resize(log2_entries);
  }
  ~TranspositionTable() { std::free(entries_); }

  // The bytes of one entry of a table with keys of `words` words.
  static constexpr std::size_t entry_bytes(std::size_t words = KW) {
    return KW > 0 ? sizeof(Entry) : words * sizeof(std::uint64_t) + sizeof(Meta);
  }

  // A fresh, empty table of 2^log2_entries entries (a search grows it between iterations).
  void resize(unsigned log2_entries) {
    void* fresh = std::calloc(std::size_t{1} << log2_entries, entry_bytes(words()));
    if (fresh == nullptr) throw std::bad_alloc();
    std::free(entries_);
    entries_ = static_cast<std::byte*>(fresh);
    log2_ = log2_entries;
  }
  unsigned log2_size() const { return log2_; }
  TranspositionTable(const TranspositionTable&) = delete;
  TranspositionTable& operator=(const TranspositionTable&) = delete;

  // Records the board at depth g in iteration `stamp` (never 0). False when this iteration
  // reached it before at depth g or less: the caller skips it.
  bool visit(const StateKey<KW>& key, std::uint32_t stamp, Depth g) {
    const std::size_t set = static_cast<std::size_t>(key.hash() >> (64 - log2_)) & ~std::size_t{1};
    const std::size_t key_bytes = words() * sizeof(std::uint64_t);
    std::byte* a = entries_ + set * entry_bytes(words());
    std::byte* b = a + entry_bytes(words());
    for (std::byte* e : {a, b}) {
      Meta& m = meta(e);
      if (m.stamp == stamp && std::memcmp(e, key.data(), key_bytes) == 0) {
        if (m.g <= g) return false;
        m.g = g;
        return true;
      }
    }
    // A stale entry goes first, else the deeper one (its subtree is the smaller).
    std::byte* victim = a;
    if (meta(a).stamp == stamp && (meta(b).stamp != stamp || meta(b).g > meta(a).g)) victim = b;
    std::memcpy(victim, key.data(), key_bytes);
    meta(victim) = {stamp, g};
    return true;
  }

 private:
  struct Meta {
    std::uint32_t stamp;
    Depth g;
  };
  // The layout of an entry with KW > 0; with KW = 0 an entry is the key's words, then Meta.
  struct Entry {
    std::uint64_t key[KW > 0 ? KW : 1];
    Meta meta;
  };

  std::size_t words() const {
    if constexpr (KW > 0) {
      return KW;
    } else {
      return words_;
    }
  }
  Meta& meta(std::byte* entry) const {
    return *reinterpret_cast<Meta*>(entry + words() * sizeof(std::uint64_t));
  }

  std::size_t words_;
  unsigned log2_ = 0;
  std::byte* entries_ = nullptr;
};

}  // namespace korvane::solver::large

#endif  // KORVANE_SOLVER_LARGE_TRANSPOSITION_H_
