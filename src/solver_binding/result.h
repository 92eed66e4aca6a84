// The solver's answers as Python objects: the letters of a solution as a str, and a search's
// result.
//
// Contract: called with the GIL held.
#pragma once

#include <nanobind/nanobind.h>

#include <string_view>

#include "src/solver/options.h"

namespace korvane::solver_binding {

// A str of the letters U/D/L/R (ASCII), copied once.
nanobind::str letters(std::string_view text);

// (moves, nodes, seconds, heuristic, lower_bound).
nanobind::tuple result_tuple(const solver::SearchResult& r);

}  // namespace korvane::solver_binding
