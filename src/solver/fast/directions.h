// The four directions of the blank as the fast solver numbers them, their steps on the board and
// their letters (where the blank goes).
#ifndef KORVANE_SOLVER_FAST_DIRECTIONS_H_
#define KORVANE_SOLVER_FAST_DIRECTIONS_H_

namespace korvane::solver::fast {

// Directions of the blank: U D L R. d ^ 1 is the opposite one; d ^ 2 the same direction on the
// transposed board (rows and columns swapped).
inline constexpr int kUp = 0, kDown = 1, kLeft = 2, kRight = 3;
inline constexpr int kDr[4] = {-1, 1, 0, 0};
inline constexpr int kDc[4] = {0, 0, -1, 1};
inline constexpr char kLetter[4] = {'U', 'D', 'L', 'R'};

}  // namespace korvane::solver::fast

#endif  // KORVANE_SOLVER_FAST_DIRECTIONS_H_
