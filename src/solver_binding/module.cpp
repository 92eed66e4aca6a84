// korvane_solver._native: conversions and argument checks; search is src/solver's.
#include <nanobind/nanobind.h>

#include <nanobind/stl/vector.h>

#include "src/solver/board.h"

namespace nb = nanobind;

NB_MODULE(_native, m) {
  m.doc() = "Native search for korvane_solver";
  m.def("is_solvable_cells", [](std::size_t side, std::vector<std::uint32_t> cells) {
    return korvane::solver::is_solvable(korvane::solver::Board{side, std::move(cells)});
  });
}
