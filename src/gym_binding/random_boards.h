// korvane_gym._native.random_boards(rows, cols, count, seed, goal): boards drawn uniformly from
// the boards that reach the goal other than the goal, as a count x rows*cols uint8 array, with
// the GIL released while drawing.
#ifndef KORVANE_GYM_BINDING_RANDOM_BOARDS_H_
#define KORVANE_GYM_BINDING_RANDOM_BOARDS_H_

#include <nanobind/nanobind.h>

namespace korvane::gym_binding {

void init_random_boards(nanobind::module_& m);

}  // namespace korvane::gym_binding

#endif  // KORVANE_GYM_BINDING_RANDOM_BOARDS_H_
