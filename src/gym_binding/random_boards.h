// korvane_gym._native.random_boards(side, count, seed): boards drawn uniformly from the solvable
// non-goal boards, as a count x side*side uint8 array, with the GIL released while drawing.
#pragma once

#include <nanobind/nanobind.h>

namespace korvane::gym_binding {

void init_random_boards(nanobind::module_& m);

}  // namespace korvane::gym_binding
