// The linear-conflict penalty tables of the packed policies, one per side.
#include "src/solver/small/policies.h"

#include "src/solver/heuristics.h"

namespace korvane::solver::small {

// Each key packs S cells, four bits each with cell j in nibble j, so S = 4 gives 65536 keys per
// line.
template <int S>
LinePenalties<S>::LinePenalties() : row(S * kKeys), col(S * kKeys) {
  std::uint32_t order[S];
  for (int line = 0; line < S; ++line) {
    for (int key = 0; key < kKeys; ++key) {
      std::size_t nr = 0, nc = 0;
      std::uint32_t corder[S];
      for (int j = 0; j < S; ++j) {
        const int v = (key >> (4 * j)) & 15;
        // For S below 4 a nibble can exceed the last tile; such keys stay in the table, with that
        // cell ignored like the blank.
        if (v == 0 || v >= S * S) continue;
        // With S = 4, tile 7 has goal row 6 / 4 = 1 and goal column 6 % 4 = 2, so row 1 records 2.
        if ((v - 1) / S == line) order[nr++] = static_cast<std::uint32_t>((v - 1) % S);
        if ((v - 1) % S == line) corder[nc++] = static_cast<std::uint32_t>((v - 1) / S);
      }
      row[line * kKeys + key] = static_cast<std::uint8_t>(line_conflict_penalty({order, nr}));
      col[line * kKeys + key] = static_cast<std::uint8_t>(line_conflict_penalty({corder, nc}));
    }
  }
}

template <int S>
const LinePenalties<S>& line_penalties() {
  static const LinePenalties<S> table;  // built once, thread-safe
  return table;
}

template struct LinePenalties<2>;
template struct LinePenalties<3>;
template struct LinePenalties<4>;
template const LinePenalties<2>& line_penalties<2>();
template const LinePenalties<3>& line_penalties<3>();
template const LinePenalties<4>& line_penalties<4>();

}  // namespace korvane::solver::small
