#include "src/solver/fast/solver.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "src/common/system.h"

namespace korvane::solver::fast {
namespace {

// Directions of the blank: U D L R. d ^ 1 is the opposite one; d ^ 2 the same direction on the
// transposed board (rows and columns swapped).
constexpr int kUp = 0, kDown = 1, kLeft = 2, kRight = 3;
constexpr int kDr[4] = {-1, 1, 0, 0};
constexpr int kDc[4] = {0, 0, -1, 1};
constexpr char kLetter[4] = {'U', 'D', 'L', 'R'};

// The sink asked to stop; caught in solve.
struct SinkDone {};

char inverse(char letter) {
  switch (letter) {
    case 'U':
      return 'D';
    case 'D':
      return 'U';
    case 'L':
      return 'R';
    default:
      return 'L';
  }
}

// The letters of a fixed step of the blank round a tile, padded to 8 for a whole-word copy.
struct Macro {
  char text[8] = {};
  char undo_first = 0;  // the inverse of its first letter
  std::uint32_t length = 0;
};

// Collects letters, drops a letter and its inverse when they meet (the board is the same with
// or without the pair), and hands the sink pieces of at most `chunk` letters. The last kKeep
// letters stay in the buffer so that a pair across a flush still cancels.
class Emitter {
 public:
  Emitter(std::size_t chunk, const LetterSink& sink, const std::atomic<bool>* cancel)
      : chunk_(std::min(chunk, kMaxPiece)),
        limit_(chunk_ + kKeep),
        sink_(sink),
        cancel_(cancel),
        buf_(limit_ + sizeof(Macro::text)) {}

  // k moves of the blank in direction d (U D L R), each cancelling an inverse one kept last.
  void push(int d, int k) {
    if (((count_ + static_cast<std::uint64_t>(k)) ^ count_) > kPollMask) poll();
    count_ += static_cast<std::uint64_t>(k);
    const char undo = kLetter[d ^ 1];
    while (k > 0 && len_ > 0 && buf_[len_ - 1] == undo) {
      --len_;
      --k;
    }
    while (k > 0) {
      if (len_ >= limit_) flush(kKeep);
      const std::size_t run = std::min(static_cast<std::size_t>(k), limit_ - len_);
      std::memset(buf_.data() + len_, kLetter[d], run);
      len_ += run;
      k -= static_cast<int>(run);
    }
  }

  // A fixed run of at most 8 letters (text padded to 8) whose letters never undo one another:
  // only its first can meet an inverse kept last, else it is copied whole.
  [[gnu::always_inline]] void push_macro(const Macro& m) {
    if (((count_ + m.length) ^ count_) > kPollMask) poll();
    count_ += m.length;
    if (len_ > 0 && buf_[len_ - 1] == m.undo_first) [[unlikely]] {
      undo_into(m);
      return;
    }
    if (len_ >= limit_) [[unlikely]] {
      flush(kKeep);
    }
    std::memcpy(buf_.data() + len_, m.text, sizeof m.text);
    len_ += m.length;
  }

  // Hands over all letters but the last `keep`.
  void flush(std::size_t keep) {
    const std::size_t ready = len_ > keep ? len_ - keep : 0;
    std::size_t off = 0;
    while (off < ready) {
      const std::size_t piece = std::min(chunk_, ready - off);
      poll();
      if (!sink_(std::string_view(buf_.data() + off, piece))) {
        emitted_ += piece;
        throw SinkDone{};
      }
      emitted_ += piece;
      off += piece;
    }
    std::memmove(buf_.data(), buf_.data() + off, len_ - off);
    len_ -= off;
  }

  std::uint64_t emitted() const { return emitted_; }

  void poll() const {
    if (cancel_ != nullptr && cancel_->load(std::memory_order_relaxed)) {
      throw Stopped(Stopped::Why::cancelled, "the fast solver was cancelled");
    }
  }

 private:
  // A macro whose first letter undoes the one kept last: letter by letter.
  void undo_into(const Macro& m) {
    for (std::uint32_t i = 0; i < m.length; ++i) put_letter(m.text[i]);
  }

  // One letter, or the undoing of the inverse kept last.
  void put_letter(char letter) {
    if (len_ > 0 && buf_[len_ - 1] == inverse(letter)) {
      --len_;
      return;
    }
    if (len_ >= limit_) flush(kKeep);
    buf_[len_++] = letter;
  }

  static constexpr std::size_t kKeep = 64;
  static constexpr std::size_t kMaxPiece = std::size_t{1} << 20;
  static constexpr std::uint64_t kPollMask = (std::uint64_t{1} << 20) - 1;

  std::size_t chunk_;
  std::size_t limit_;  // letters held before a flush; the buffer has a macro's room beyond
  const LetterSink& sink_;
  const std::atomic<bool>* cancel_;
  std::vector<char> buf_;
  std::size_t len_ = 0;
  std::uint64_t emitted_ = 0;
  std::uint64_t count_ = 0;
};

__extension__ using Wide = unsigned __int128;

// Room for n values, the 2 MB pages inside it advised huge before anything is written there
// (a large board only: the room beyond n is what lets those pages cover most of the values).
template <class V>
void reserve_in_huge_pages(std::vector<V>& v, std::size_t n) {
  constexpr std::size_t kHuge = std::size_t{2} << 20;
  if (n * sizeof(V) < kHuge) return;
  v.reserve(n + kHuge / sizeof(V));
  common::advise_huge_pages(v.data(), v.capacity() * sizeof(V));
}

struct Pt {
  int r, c;
  bool operator==(const Pt&) const = default;
};

int manhattan(Pt a, Pt b) {
  return std::abs(a.r - b.r) + std::abs(a.c - b.c);
}

// The board being solved: cells in row order, the cells of the tiles of the line being placed,
// the cells locked (placed, or held for a while).
// Line placing is written once for rows; columns run the same code on the transposed view
// (T = true), which swaps the coordinates and maps the letters.
class Solver {
 public:
  Solver(const Board& board, Emitter& out, const LastBoardSolver& last)
      : n_(static_cast<int>(board.side)),
        tracked_(board.cells.size() / 64 + 1, 0),
        out_(out),
        last_(last) {
    // A tile going up or down a large board reads a new row, another page, at every step.
    reserve_in_huge_pages(cell_, board.cells.size());
    cell_.assign(board.cells.begin(), board.cells.end());
    reserve_in_huge_pages(pos_, board.cells.size());
    pos_.resize(board.cells.size());
    reserve_in_huge_pages(locked_, (board.side + 2) * (board.side + 2));
    locked_.resize((board.side + 2) * (board.side + 2), 0);
    for (std::size_t i = 0; i < cell_.size(); ++i) {
      if (cell_[i] == 0) pos_[0] = static_cast<std::uint32_t>(i);
    }
    for (int i = 0; i < n_ + 2; ++i) {
      locked_[i] = 1;
      locked_[static_cast<std::size_t>(n_ + 1) * (n_ + 2) + i] = 1;
      locked_[static_cast<std::size_t>(i) * (n_ + 2)] = 1;
      locked_[static_cast<std::size_t>(i) * (n_ + 2) + n_ + 1] = 1;
    }
    br_ = static_cast<int>(pos_[0]) / n_;
    bc_ = static_cast<int>(pos_[0]) % n_;
    for (int t = 0; t < 2; ++t) {
      const int x = t != 0 ? 2 : 0;  // logical to physical directions
      for (int d = 0; d < 4; ++d) {
        for (int e = 0; e < 4; ++e) {
          turn_[t][d][e] = macro({d ^ x, e ^ x, d ^ 1 ^ x});
          straight_[t][d][e] = macro({e ^ x, d ^ x, d ^ x, e ^ 1 ^ x, d ^ 1 ^ x});
        }
      }
    }
  }

  void run() {
    int layer = 0;
    for (; n_ - layer > 3; ++layer) {
      top_ = layer;
      left_ = layer;
      place_line<false>();
      top_ = layer;
      left_ = layer + 1;
      place_line<true>();
    }
    finish_small(layer);
  }

 private:
  // --- the board -------------------------------------------------------------------------

  void move_phys(int d) { run_phys(d, 1); }

  // k moves of the blank in direction d, on local copies of the hot state.
  void run_phys(int d, int k) {
    const int r = br_ + kDr[d] * k, c = bc_ + kDc[d] * k;
    if (k < 0 || static_cast<unsigned>(r) >= static_cast<unsigned>(n_) ||
        static_cast<unsigned>(c) >= static_cast<unsigned>(n_)) {
      throw std::logic_error("fast solver: move off the board");
    }
    std::uint32_t* const cell = cell_.data();
    std::uint32_t* const pos = pos_.data();
    const std::ptrdiff_t delta = static_cast<std::ptrdiff_t>(kDr[d]) * n_ + kDc[d];
    std::ptrdiff_t b = static_cast<std::ptrdiff_t>(br_) * n_ + bc_;
    for (int i = 0; i < k; ++i) {
      const std::uint32_t t = cell[b + delta];
      cell[b] = t;
      if (tracked(t)) pos[t] = static_cast<std::uint32_t>(b);
      b += delta;
    }
    out_.push(d, k);
    cell[b] = 0;
    br_ = r;
    bc_ = c;
  }

  // Whether the cell of tile t is kept in pos_: only the tiles of the line being placed are
  // (the others would cost a write far away in memory on every move, on a large board).
  bool tracked(std::uint32_t t) const { return (tracked_[t >> 6] >> (t & 63)) & 1; }

  // Starts or ends keeping the cells of the line's tiles; at the start, finds them.
  template <bool T>
  void track_line(bool on) {
    for (int k = left_; k < n_; ++k) {
      const std::uint32_t t = goal_tile<T>(top_, k);
      const std::uint64_t bit = std::uint64_t{1} << (t & 63);
      tracked_[t >> 6] = on ? tracked_[t >> 6] | bit : tracked_[t >> 6] & ~bit;
    }
    if (!on) return;
    const int row0 = T ? left_ : top_, col0 = T ? top_ : left_;
    for (int r = row0; r < n_; ++r) {
      for (int c = col0; c < n_; ++c) {
        const std::size_t i = static_cast<std::size_t>(r) * n_ + c;
        if (tracked(cell_[i])) pos_[cell_[i]] = static_cast<std::uint32_t>(i);
      }
    }
  }

  // A logical direction as a step in the cells and in the locks.
  template <bool T>
  std::ptrdiff_t cell_step(int d) const {
    return static_cast<std::ptrdiff_t>(kDr[T ? d ^ 2 : d]) * n_ + kDc[T ? d ^ 2 : d];
  }
  template <bool T>
  std::ptrdiff_t lock_step(int d) const {
    return static_cast<std::ptrdiff_t>(kDr[T ? d ^ 2 : d]) * (n_ + 2) + kDc[T ? d ^ 2 : d];
  }

  template <bool T>
  std::size_t idx(int r, int c) const {
    return T ? static_cast<std::size_t>(c) * n_ + r : static_cast<std::size_t>(r) * n_ + c;
  }
  template <bool T>
  std::size_t idx(Pt p) const {
    return idx<T>(p.r, p.c);
  }
  template <bool T>
  Pt blank() const {
    return T ? Pt{bc_, br_} : Pt{br_, bc_};
  }
  template <bool T>
  Pt where(std::uint32_t tile) const {
    const int p = static_cast<int>(pos_[tile]);
    return T ? Pt{p % n_, p / n_} : Pt{p / n_, p % n_};
  }
  template <bool T>
  void step(int d) {
    move_phys(T ? d ^ 2 : d);
  }
  // Outside the region still to solve, or placed, or held in place for now.
  template <bool T>
  bool blocked(Pt p) const {
    return locked_[lock_index<T>(p)] != 0;
  }
  // The lock of a cell, or of the border one cell round the board (always locked). Every cell
  // outside the region still to solve is placed, hence locked too.
  template <bool T>
  std::uint8_t& lock(Pt p) {
    return locked_[lock_index<T>(p)];
  }
  template <bool T>
  std::size_t lock_index(Pt p) const {
    return T ? static_cast<std::size_t>(p.c + 1) * (n_ + 2) + p.r + 1
             : static_cast<std::size_t>(p.r + 1) * (n_ + 2) + p.c + 1;
  }

  // --- moving the blank ------------------------------------------------------------------

  // Whether the straight segment after `a` up to and including `b` is free.
  template <bool T>
  bool segment_free(Pt a, Pt b) const {
    // a and b share a row or a column, each on the board or on the border round it.
    if (std::min({a.r, a.c, b.r, b.c}) < -1 || std::max({a.r, a.c, b.r, b.c}) > n_ ||
        (a.r != b.r && a.c != b.c)) {
      throw std::logic_error("fast solver: a segment off the board");
    }
    const std::ptrdiff_t step = a.r != b.r ? lock_step<T>(b.r > a.r ? kDown : kUp)
                                           : lock_step<T>(b.c > a.c ? kRight : kLeft);
    const std::uint8_t* lk = locked_.data() + lock_index<T>(a);
    for (int k = manhattan(a, b); k > 0; --k) {
      lk += step;
      if (*lk != 0) return false;
    }
    return true;
  }
  template <bool T>
  void walk(Pt to) {
    const Pt b = blank<T>();
    if (to.r != b.r) run<T>(to.r > b.r ? kDown : kUp, std::abs(to.r - b.r));
    if (to.c != b.c) run<T>(to.c > b.c ? kRight : kLeft, std::abs(to.c - b.c));
  }
  template <bool T>
  void run(int d, int k) {
    run_phys(T ? d ^ 2 : d, k);
  }

  // Moves the blank to `to` through free cells: the shortest of a few paths of two or three
  // straight segments, else a breadth-first search. False when `to` cannot be reached.
  template <bool T>
  bool route(Pt to) {
    const Pt a = blank<T>();
    if (a == to) return true;
    if (blocked<T>(to)) return false;
    // Around the tile between: the blank behind it going to the cell in front, by either side.
    if (manhattan(a, to) == 2 && (a.r == to.r || a.c == to.c)) {
      const Pt mid{(a.r + to.r) / 2, (a.c + to.c) / 2};
      if (blocked<T>(mid)) {
        const int dr = a.r == to.r, dc = a.c == to.c;
        for (const int s : {-1, 1}) {
          const Pt a2{a.r + s * dr, a.c + s * dc}, m2{mid.r + s * dr, mid.c + s * dc},
              t2{to.r + s * dr, to.c + s * dc};
          if (!blocked<T>(a2) && !blocked<T>(m2) && !blocked<T>(t2)) {
            walk<T>(a2);
            walk<T>(m2);
            walk<T>(t2);
            walk<T>(to);
            return true;
          }
        }
      }
    }
    // Two segments, either corner; of two free ones the one that brings the tiles it moves
    // closer to their cells.
    {
      const Pt m1{a.r, to.c}, m2{to.r, a.c};
      const bool free1 = segment_free<T>(a, m1) && segment_free<T>(m1, to);
      const bool free2 = !(m1 == m2) && segment_free<T>(a, m2) && segment_free<T>(m2, to);
      if (free1 || free2) {
        Pt m = free1 ? m1 : m2;
        if (free1 && free2 &&
            segment_shift<T>(a, m2) + segment_shift<T>(m2, to) <
                segment_shift<T>(a, m1) + segment_shift<T>(m1, to)) {
          m = m2;
        }
        walk<T>(m);
        walk<T>(to);
        return true;
      }
    }
    // Three segments through a column or a row beside the ends, shortest first.
    struct Path {
      Pt m1, m2;
      int length;
    };
    std::array<Path, 12> paths;
    int count = 0;
    const int cols[6] = {
        a.c - 1, a.c + 1, to.c - 1, to.c + 1, std::min(a.c, to.c) - 1, std::max(a.c, to.c) + 1};
    for (int x : cols) {
      paths[count++] = {
          {a.r, x}, {to.r, x}, std::abs(a.c - x) + std::abs(a.r - to.r) + std::abs(x - to.c)};
    }
    const int rows[6] = {
        a.r - 1, a.r + 1, to.r - 1, to.r + 1, std::min(a.r, to.r) - 1, std::max(a.r, to.r) + 1};
    for (int y : rows) {
      paths[count++] = {
          {y, a.c}, {y, to.c}, std::abs(a.r - y) + std::abs(a.c - to.c) + std::abs(y - to.r)};
    }
    for (int i = 1; i < count; ++i) {
      for (int k = i; k > 0 && paths[k].length < paths[k - 1].length; --k) {
        std::swap(paths[k], paths[k - 1]);
      }
    }
    for (int i = 0; i < count; ++i) {
      const Path& p = paths[i];
      if (segment_free<T>(a, p.m1) && segment_free<T>(p.m1, p.m2) && segment_free<T>(p.m2, to)) {
        walk<T>(p.m1);
        walk<T>(p.m2);
        walk<T>(to);
        return true;
      }
    }
    ++searches_;
    return route_search<T>(to);
  }

  template <bool T>
  bool route_search(Pt to) {
    // On the lock grid: a cell queued is free, so on the board, and its neighbours are on the
    // grid (the border round the board is locked).
    const std::size_t cells = locked_.size();
    if (seen_.size() != cells) {
      seen_.assign(cells, 0);
      via_.assign(cells, 0);
    }
    if (++epoch_ == 0) {
      std::fill(seen_.begin(), seen_.end(), 0);
      epoch_ = 1;
    }
    std::ptrdiff_t ld[4];
    for (int d = 0; d < 4; ++d) ld[d] = lock_step<T>(d);
    const Pt b = blank<T>();
    if (!on_board(b) || !on_board(to)) throw std::logic_error("fast solver: a route off the board");
    const std::ptrdiff_t start = static_cast<std::ptrdiff_t>(lock_index<T>(b));
    const std::ptrdiff_t goal = static_cast<std::ptrdiff_t>(lock_index<T>(to));
    const std::uint8_t* const lk = locked_.data();
    std::uint32_t* const seen = seen_.data();
    queue_.clear();
    queue_.push_back(start);
    seen[start] = epoch_;
    bool found = false;
    for (std::size_t head = 0; head < queue_.size() && !found; ++head) {
      const std::ptrdiff_t p = queue_[head];
      for (int d = 0; d < 4; ++d) {
        const std::ptrdiff_t q = p + ld[d];
        if (lk[q] != 0 || seen[q] == epoch_) continue;
        seen[q] = epoch_;
        via_[static_cast<std::size_t>(q)] = static_cast<std::uint8_t>(d);
        if (q == goal) {
          found = true;
          break;
        }
        queue_.push_back(q);
      }
    }
    if (!found) return false;
    trail_.clear();
    for (std::ptrdiff_t p = goal; p != start;) {
      const int d = via_[static_cast<std::size_t>(p)];
      trail_.push_back(d);
      p -= ld[d];
    }
    for (auto it = trail_.rbegin(); it != trail_.rend(); ++it) step<T>(*it);
    return true;
  }

  // --- moving a tile ---------------------------------------------------------------------

  // Slides `tile` to `goal`, each step toward it. After the first step the blank is right
  // behind the tile, and the next step is either a turn (the blank 2 moves round a corner) or
  // straight on (4 moves round a side): each is priced by its moves, the distance it adds to
  // or takes from the other tiles it moves, and the turns it leaves for the rest of the way.
  template <bool T>
  void move_tile(std::uint32_t tile, Pt goal) {
    int last = -1;
    Pt p = where<T>(tile);
    while (!(p == goal)) {
      if (last >= 0) {
        glide<T>(tile, p, goal, last);
        if (p == goal) break;
      }
      int cand[2];
      int nc = 0;
      const int vert = goal.r < p.r ? kUp : goal.r > p.r ? kDown : -1;
      const int horiz = goal.c < p.c ? kLeft : goal.c > p.c ? kRight : -1;
      if (vert >= 0) cand[nc++] = vert;
      if (horiz >= 0) cand[nc++] = horiz;
      if (last < 0 && nc == 2) {
        const Pt b = blank<T>();
        if (approach_cost(b, p, horiz) < approach_cost(b, p, vert)) std::swap(cand[0], cand[1]);
      }
      // The first step, or one the blank cannot make round the tile: a route to the front.
      bool moved = false;
      for (int i = 0; i < nc && !moved; ++i) {
        const int d = cand[i];
        const Pt front{p.r + kDr[d], p.c + kDc[d]};
        if (blocked<T>(front)) continue;
        std::uint8_t& held = lock<T>(p);
        held = 1;
        const bool ok = route<T>(front);
        held = 0;
        if (ok) {
          step<T>(d ^ 1);
          last = d;
          p = front;
          moved = true;
        }
      }
      if (!moved) throw std::logic_error("fast solver: a tile cannot move on");
    }
  }

  // Where a tile is while it glides: its logical cell, its cell and lock indices, the blank
  // right behind it after its last step.
  struct Glider {
    Pt p, blank;
    std::ptrdiff_t at, lat;
    int last;
  };

  // The steps of `tile` (the blank right behind it after a step in direction `last`) toward
  // `goal`, while the blank can go round it. Works on cell and lock indices, applies each step
  // as a rotation of its cells and emits its letters whole. Returns at the goal or when no
  // step round the tile is free.
  template <bool T>
  void glide(std::uint32_t tile, Pt& p, Pt goal, int& last) {
    std::ptrdiff_t cd[4], ld[4];
    for (int d = 0; d < 4; ++d) {
      cd[d] = cell_step<T>(d);
      ld[d] = lock_step<T>(d);
    }
    Glider g{p,
             {p.r - kDr[last], p.c - kDc[last]},
             static_cast<std::ptrdiff_t>(idx<T>(p)),
             static_cast<std::ptrdiff_t>(lock_index<T>(p)),
             last};
    while (!(g.p == goal) && (g.last < 2 ? glide_step<T, true>(tile, g, goal, cd, ld)
                                         : glide_step<T, false>(tile, g, goal, cd, ld))) {
    }
    p = g.p;
    last = g.last;
    const Pt b = T ? Pt{g.blank.c, g.blank.r} : g.blank;
    br_ = b.r;
    bc_ = b.c;
  }

  // One step of a gliding tile whose last step was vertical (V) or horizontal: straight on
  // (round a side of the tile) or a turn (round its corner) toward the goal. Where both are
  // free, each is priced by its moves (4 or 2), the distance it adds to or takes from the other
  // tiles it moves, less twice the turns it leaves for the rest of the way; the vertical one
  // first on a tie. False when neither is free.
  template <bool T, bool V>
  [[gnu::always_inline]] bool glide_step(std::uint32_t tile, Glider& g, Pt goal,
                                         const std::ptrdiff_t* cd, const std::ptrdiff_t* ld) {
    // Shifts along the last direction's axis are up or down the physical board when V != T.
    constexpr bool kAlongRows = V != T;
    const std::uint8_t* const lk = locked_.data();
    const std::uint32_t* const cell = cell_.data();
    const int l = g.last;
    const std::ptrdiff_t at = g.at, lat = g.lat;
    const int along_gap = V ? goal.r - g.p.r : goal.c - g.p.c;
    const int across_gap = V ? goal.c - g.p.c : goal.r - g.p.r;
    const int pa = V ? g.p.r : g.p.c, pc = V ? g.p.c : g.p.r;  // along and across coordinates
    // Which steps are free: straight on round either side, the turn round the corner.
    const int s0 = V ? kLeft : kUp;
    bool side_free[2] = {false, false};
    if (along_gap != 0 && lk[lat + ld[l]] == 0) {
      for (int k = 0; k < 2; ++k) {
        const int s = s0 ^ k;
        side_free[k] =
            lk[lat - ld[l] + ld[s]] == 0 && lk[lat + ld[s]] == 0 && lk[lat + ld[l] + ld[s]] == 0;
      }
    }
    const bool straight_free = side_free[0] || side_free[1];
    int td = -1;
    bool turn_free = false;
    if (across_gap != 0) {
      td = V ? (across_gap < 0 ? kLeft : kRight) : (across_gap < 0 ? kUp : kDown);
      turn_free = lk[lat + ld[td]] == 0 && lk[lat - ld[l] + ld[td]] == 0;
    }
    if (!straight_free && !turn_free) return false;
    // Prices only where there is a choice.
    const bool returns = (l & 1) == 0;  // the tiles beside slide against the last step
    const bool choose = straight_free && turn_free;
    int side = side_free[0] ? s0 : s0 ^ 1;
    int straight_cost = 0;
    if (side_free[0] && side_free[1]) {
      const int c0 = straight_price<kAlongRows>(at, cd, l, s0, pa, pc),
                c1 = straight_price<kAlongRows>(at, cd, l, s0 ^ 1, pa, pc);
      if (c1 < c0) side = s0 ^ 1;
      straight_cost = std::min(c0, c1);
    } else if (choose) {
      straight_cost = straight_price<kAlongRows>(at, cd, l, side, pa, pc);
    }
    bool go_straight = straight_free;
    if (choose) {
      const int st = (td & 1) != 0 ? 1 : -1;
      const int turn_cost =
          2 + shift_value<!kAlongRows>(cell[at - cd[l] + cd[td]], pc + st, (td & 1) == 0) +
          shift_value<kAlongRows>(cell[at + cd[td]], pa, returns);
      const int straight =
          straight_cost - 2 * turns_left(std::abs(along_gap) - 1, std::abs(across_gap));
      const int turn = turn_cost - 2 * turns_left(std::abs(across_gap) - 1, std::abs(along_gap));
      go_straight = V ? straight <= turn : straight < turn;
    }
    const int best = go_straight ? l : td;
    // The step's cells, a rectangle with these corners, are on the board: checked once.
    const Pt far = go_straight ? Pt{g.p.r + kDr[l], g.p.c + kDc[l]}
                               : Pt{g.blank.r + kDr[td], g.blank.c + kDc[td]};
    const Pt near = go_straight ? Pt{g.blank.r + kDr[side], g.blank.c + kDc[side]} : g.p;
    if (!on_board(far) || !on_board(near)) {
      throw std::logic_error("fast solver: move off the board");
    }
    std::uint32_t* const cells = cell_.data();
    std::uint32_t* const pos = pos_.data();
    const std::ptrdiff_t back = at - cd[l], ahead = at + cd[best];
    if (go_straight) {
      // The blank from behind to beside, along the tile's side, in front, onto its cell.
      const std::ptrdiff_t s = cd[side];
      carry(cells, pos, back, back + s);
      carry(cells, pos, back + s, at + s);
      carry(cells, pos, at + s, ahead + s);
      carry(cells, pos, ahead + s, ahead);
      out_.push_macro(straight_[T][best][side]);
    } else {
      // The blank round the corner of the tile: behind, diagonal, in front, onto its cell.
      carry(cells, pos, back, back + cd[best]);
      carry(cells, pos, back + cd[best], ahead);
      out_.push_macro(turn_[T][best][l]);
    }
    cells[ahead] = tile;
    pos[tile] = static_cast<std::uint32_t>(ahead);
    cells[at] = 0;
    g.blank = g.p;
    g.p = {g.p.r + kDr[best], g.p.c + kDc[best]};
    g.at = ahead;
    g.lat = lat + ld[best];
    g.last = best;
    // Up or down a large board every row is other cache lines, likely not in the cache: the
    // next rows toward the goal are asked for now, and come while this step is emitted.
    const int vertical_gap = T ? goal.c - g.p.c : goal.r - g.p.r;
    if (large_ && vertical_gap != 0) {
      const int vd = T ? (vertical_gap < 0 ? kLeft : kRight) : (vertical_gap < 0 ? kUp : kDown);
      prefetch(ahead + cd[vd], g.lat + ld[vd]);
      prefetch(ahead + 2 * cd[vd], g.lat + 2 * ld[vd]);
    }
    return true;
  }

  // Asks for the cache lines of a cell and of a lock, where they are on their grids.
  [[gnu::always_inline]] void prefetch(std::ptrdiff_t cell_index, std::ptrdiff_t lock_index) const {
    if (static_cast<std::size_t>(cell_index) < cell_.size()) {
      __builtin_prefetch(cell_.data() + cell_index);
    }
    if (static_cast<std::size_t>(lock_index) < locked_.size()) {
      __builtin_prefetch(locked_.data() + lock_index);
    }
  }

  // Straight on round side s, the tile on cell `at` (coordinates pa along, pc across its last
  // step l): 4 moves and the shifts of the four tiles the blank moves.
  template <bool AlongRows>
  [[gnu::always_inline]] int straight_price(std::ptrdiff_t at, const std::ptrdiff_t* cd, int l,
                                            int s, int pa, int pc) const {
    const std::uint32_t* const cell = cell_.data();
    const bool out = (s & 1) != 0, returns = (l & 1) == 0;
    const int ss = out ? 1 : -1, sl = returns ? -1 : 1;
    return 4 + shift_value<!AlongRows>(cell[at - cd[l] + cd[s]], pc + ss, !out) +
           shift_value<AlongRows>(cell[at + cd[s]], pa, returns) +
           shift_value<AlongRows>(cell[at + cd[l] + cd[s]], pa + sl, returns) +
           shift_value<!AlongRows>(cell[at + cd[l]], pc, out);
  }

  // The tile on cell `src` slides to the blank's cell `dst`.
  [[gnu::always_inline]] void carry(std::uint32_t* cell, std::uint32_t* pos, std::ptrdiff_t dst,
                                    std::ptrdiff_t src) {
    const std::uint32_t v = cell[src];
    cell[dst] = v;
    if (tracked(v)) pos[v] = static_cast<std::uint32_t>(dst);
  }

  [[gnu::always_inline]] bool on_board(Pt p) const {
    return static_cast<unsigned>(p.r) < static_cast<unsigned>(n_) &&
           static_cast<unsigned>(p.c) < static_cast<unsigned>(n_);
  }

  // How much farther from its cell tile v gets when it slides one cell in logical direction e
  // from logical coordinate a along e's axis: +1 or -1.
  template <bool T>
  [[gnu::always_inline]] int shift_toward(std::uint32_t v, int a, int e) const {
    const bool ahead = (e & 1) != 0;  // down or right: the coordinate grows
    return (e < 2) != T ? shift_value<true>(v, a, ahead) : shift_value<false>(v, a, ahead);
  }

  // The same for tile v on physical row (Rows) or column a sliding to a + 1 (ahead) or a - 1.
  // Up or down the board, the tile's number says it (tiles of rows below a are numbered above
  // (a + 1) n); across, its goal column from its number too.
  template <bool Rows>
  [[gnu::always_inline]] int shift_value(std::uint32_t v, int a, bool ahead) const {
    bool closer;
    if constexpr (Rows) {
      const std::uint32_t row_start =
          static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(n_);
      closer =
          (ahead & (v > row_start + static_cast<std::uint32_t>(n_))) | (!ahead & (v <= row_start));
    } else {
      const int gc = goal_column(v);
      closer = (ahead & (gc > a)) | (!ahead & (gc < a));
    }
    return 1 - 2 * static_cast<int>(closer);
  }

  // The goal column (v - 1) mod n of tile v >= 1, by two multiplications: exact for every
  // 32-bit value and divisor (the remainder from the fraction (v - 1) / n kept in 64 bits).
  [[gnu::always_inline]] int goal_column(std::uint32_t v) const {
    const std::uint64_t fraction = mod_magic_ * (v - 1);
    return static_cast<int>((static_cast<Wide>(fraction) * static_cast<std::uint32_t>(n_)) >> 64);
  }

  // The most turns a tile can still make with `along` steps left on the axis it last moved
  // along and `across` on the other (a turn costs the blank 2 moves, a straight step 4).
  static int turns_left(int along, int across) {
    if (across == 0) return 0;
    return std::max(2 * std::min(along, across), 2 * std::min(across, along + 1) - 1);
  }

  // The shifts of the tiles the blank moves going straight from `a` to `b` (a free segment of a
  // row or a column on the board): each slides one cell back toward a.
  template <bool T>
  int segment_shift(Pt a, Pt b) const {
    if (!on_board(a) || !on_board(b))
      throw std::logic_error("fast solver: a segment off the board");
    const bool vertical = a.r != b.r;
    const int e = vertical ? (b.r > a.r ? kUp : kDown) : (b.c > a.c ? kLeft : kRight);
    const std::ptrdiff_t step = cell_step<T>(e ^ 1);
    const int advance = (e & 1) != 0 ? -1 : 1;  // the coordinate along, cell after cell
    const std::uint32_t* v = cell_.data() + idx<T>(a);
    int at = vertical ? a.r : a.c;
    int sum = 0;
    for (int k = manhattan(a, b); k > 0; --k) {
      v += step;
      at += advance;
      sum += shift_toward<T>(*v, at, e);
    }
    return sum;
  }

  // How much farther from its cell the tile on `from` gets when it slides to the neighbour
  // `to`: +1 or -1.
  template <bool T>
  int shift(Pt from, Pt to) const {
    const int e = from.r != to.r ? (to.r > from.r ? kDown : kUp) : (to.c > from.c ? kRight : kLeft);
    return shift_toward<T>(cell_[idx<T>(from)], e < 2 ? from.r : from.c, e);
  }

  // Moves of the blank to the cell beside `p` in direction d, 2 more when p is in the way.
  static int approach_cost(Pt b, Pt p, int d) {
    const Pt f{p.r + kDr[d], p.c + kDc[d]};
    int cost = manhattan(b, f);
    const bool in_line = (kDr[d] == 0) ? (b.r == p.r) : (b.c == p.c);
    if (in_line && manhattan(b, p) < manhattan(b, f)) cost += 2;
    return cost;
  }

  // --- placing a line --------------------------------------------------------------------

  template <bool T>
  std::uint32_t goal_tile(int r, int c) const {
    return static_cast<std::uint32_t>(idx<T>(r, c)) + 1;
  }

  // Places row top_ from column left_ to the end: tile by tile, then the last two together.
  template <bool T>
  void place_line() {
    track_line<T>(true);
    for (int k = left_; k < n_ - 2; ++k) {
      move_tile<T>(goal_tile<T>(top_, k), {top_, k});
      lock<T>({top_, k}) = 1;
    }
    place_pair<T>();
    lock<T>({top_, n_ - 2}) = 1;
    lock<T>({top_, n_ - 1}) = 1;
    track_line<T>(false);
  }

  // The corner window of the line's end: its last two cells and the six cells below them.
  //   w0 w1        (top,   n-2) (top,   n-1)
  //   w2 w3 w4     (top+1, n-3) ...
  //   w5 w6 w7     (top+2, n-3) ...
  Pt window_cell(int i) const {
    if (i < 2) return {top_, n_ - 2 + i};
    return {top_ + 1 + (i - 2) / 3, n_ - 3 + (i - 2) % 3};
  }
  int window_index(Pt p) const {
    if (p.r < top_ || p.c >= n_) return -1;
    if (p.r == top_) return p.c >= n_ - 2 ? p.c - (n_ - 2) : -1;
    if (p.r > top_ + 2 || p.c < n_ - 3) return -1;
    return 2 + (p.r - top_ - 1) * 3 + (p.c - (n_ - 3));
  }

  template <bool T>
  void place_pair() {
    const std::uint32_t a = goal_tile<T>(top_, n_ - 2), b = goal_tile<T>(top_, n_ - 1);
    if (window_index(where<T>(a)) < 0 || window_index(where<T>(b)) < 0) {
      // The first one beside its cell in the corner, the second into the window below it.
      move_tile<T>(a, {top_, n_ - 1});
      lock<T>({top_, n_ - 1}) = 1;
      const Pt pb = where<T>(b);
      if (window_index(pb) < 0) {
        move_tile<T>(b, {std::clamp(pb.r, top_ + 1, top_ + 2), std::clamp(pb.c, n_ - 3, n_ - 1)});
      }
      lock<T>({top_, n_ - 1}) = 0;
    }
    if (window_index(blank<T>()) < 0) {
      const Pt pa = where<T>(a), pb = where<T>(b);
      lock<T>(pa) = 1;
      lock<T>(pb) = 1;
      std::array<int, 8> order{0, 1, 2, 3, 4, 5, 6, 7};
      const Pt z = blank<T>();
      std::stable_sort(order.begin(), order.end(), [&](int x, int y) {
        return manhattan(z, window_cell(x)) < manhattan(z, window_cell(y));
      });
      bool ok = false;
      for (int i : order) {
        const Pt w = window_cell(i);
        if (w == pa || w == pb) continue;
        if ((ok = route<T>(w))) break;
      }
      lock<T>(pa) = 0;
      lock<T>(pb) = 0;
      if (!ok) throw std::logic_error("fast solver: the blank cannot reach the corner");
    }
    finish_pair<T>(a, b);
  }

  // Shortest way, moving the blank inside the window only, to both tiles on their cells.
  template <bool T>
  void finish_pair(std::uint32_t a, std::uint32_t b) {
    int nb[8][4];
    for (int i = 0; i < 8; ++i) {
      const Pt p = window_cell(i);
      for (int d = 0; d < 4; ++d) nb[i][d] = window_index({p.r + kDr[d], p.c + kDc[d]});
    }
    auto key = [](int x, int y, int z) { return (x * 8 + y) * 8 + z; };
    std::array<std::int16_t, 512> parent;
    std::array<std::int8_t, 512> how;
    parent.fill(-1);
    std::array<std::int16_t, 512> queue;
    const int start =
        key(window_index(where<T>(a)), window_index(where<T>(b)), window_index(blank<T>()));
    int head = 0, tail = 0;
    queue[tail++] = static_cast<std::int16_t>(start);
    parent[start] = static_cast<std::int16_t>(start);
    int goal = -1;
    while (head < tail) {
      const int s = queue[head++];
      const int x = s / 64, y = (s / 8) % 8, z = s % 8;
      if (x == 0 && y == 1) {
        goal = s;
        break;
      }
      for (int d = 0; d < 4; ++d) {
        const int to = nb[z][d];
        if (to < 0) continue;
        const int nx = to == x ? z : x, ny = to == y ? z : y;
        const int t = key(nx, ny, to);
        if (parent[t] >= 0) continue;
        parent[t] = static_cast<std::int16_t>(s);
        how[t] = static_cast<std::int8_t>(d);
        queue[tail++] = static_cast<std::int16_t>(t);
      }
    }
    if (goal < 0) throw std::logic_error("fast solver: the corner cannot be finished");
    int moves[512];
    int count = 0;
    for (int s = goal; s != start; s = parent[s]) moves[count++] = how[s];
    while (count > 0) step<T>(moves[--count]);
  }

  // --- the last small board --------------------------------------------------------------

  void finish_small(int from) {
    const int side = n_ - from;
    Board small{static_cast<std::size_t>(side), std::vector<std::uint32_t>(side * side)};
    for (int r = 0; r < side; ++r) {
      for (int c = 0; c < side; ++c) {
        const std::uint32_t v = cell_[static_cast<std::size_t>(r + from) * n_ + c + from];
        std::uint32_t label = 0;
        if (v != 0) {
          const int gr = static_cast<int>(v - 1) / n_ - from,
                    gc = static_cast<int>(v - 1) % n_ - from;
          if (gr < 0 || gc < 0) throw std::logic_error("fast solver: a placed tile is out");
          label = static_cast<std::uint32_t>(gr * side + gc + 1);
        }
        small.cells[r * side + c] = label;
      }
    }
    // Optimal on the small board; its letters are the same moves on the whole board.
    for (char ch : last_(small)) {
      move_phys(ch == 'U' ? kUp : ch == 'D' ? kDown : ch == 'L' ? kLeft : kRight);
    }
  }

  static Macro macro(std::initializer_list<int> dirs) {
    Macro m;
    for (const int d : dirs) m.text[m.length++] = kLetter[d];
    m.undo_first = kLetter[*dirs.begin() ^ 1];
    return m;
  }

  int n_;
  std::vector<std::uint32_t> cell_, pos_;
  std::vector<std::uint64_t> tracked_;
  // More than 1 MB of cells: far beyond a core's own cache.
  bool large_ = static_cast<std::size_t>(n_) * static_cast<std::size_t>(n_) >
                (std::size_t{1} << 18);
  std::uint64_t mod_magic_ = ~std::uint64_t{0} / static_cast<std::uint32_t>(n_) + 1;
  std::vector<std::uint8_t> locked_;
  int br_ = 0, bc_ = 0;
  int top_ = 0, left_ = 0;
  Emitter& out_;
  const LastBoardSolver& last_;
  // The letters of a step round the tile, [transposed][direction][last direction]: a turn round
  // its corner; [transposed][direction][side]: straight on, round its side.
  Macro turn_[2][4][4], straight_[2][4][4];
  // Scratch of the breadth-first route, reused.
  std::vector<std::uint32_t> seen_;
  std::vector<std::uint8_t> via_;
  std::vector<std::ptrdiff_t> queue_;
  std::vector<int> trail_;
  std::uint32_t epoch_ = 0;

 public:
  std::uint64_t searches_ = 0;
};

// Sides and cell indices fit the int coordinates and 32-bit cells used here.
static_assert(kMaxSide <= static_cast<std::size_t>(std::numeric_limits<int>::max() / 2) &&
              kMaxSide * kMaxSide <= std::numeric_limits<std::uint32_t>::max());

}  // namespace

std::uint64_t solve(const Board& board, std::size_t chunk, const LetterSink& sink,
                    const std::atomic<bool>* cancel, const LastBoardSolver& last) {
  Emitter out(chunk, sink, cancel);
  try {
    Solver solver(board, out, last);
    solver.run();
    out.flush(0);
  } catch (const SinkDone&) {
  }
  return out.emitted();
}

// From the method's worst case: the first step of a tile routes the blank across the region and
// round at most two held tiles (at most 2m + 8 moves on a region of side m, whose free cells
// form a rectangle less a run along its edge), each later step takes at most 11 (a detour of 10
// round the tile, then the slide), a tile makes at most 2m - 2 steps; a line end adds the
// blank's way into the corner window and at most 64 moves there; the last 3x3 takes at most 31.
std::uint64_t length_bound(std::size_t side) {
  if (side <= 1) return 0;
  if (side == 2) return 6;
  std::uint64_t total = 31;
  for (std::uint64_t m = side; m > 3; --m) {
    const std::uint64_t per_tile = (2 * m + 8) + 1 + (2 * m - 2) * 11;
    total += (2 * m - 1) * per_tile + (2 * m + 8) + 64;
  }
  return total;
}

}  // namespace korvane::solver::fast
