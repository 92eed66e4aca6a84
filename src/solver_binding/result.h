// The solver's answers as Python objects: the letters of a solution as a str, and a search's
// result as the bound class SearchResult.
//
// Contract: called with the GIL held. SearchResult's fields are read-only: moves (str), nodes,
// seconds, heuristic (the name of the one used) and lower_bound.
#ifndef KORVANE_SOLVER_BINDING_RESULT_H_
#define KORVANE_SOLVER_BINDING_RESULT_H_

#include <nanobind/nanobind.h>

#include <string_view>

namespace korvane::solver_binding {

// A str of the letters U/D/L/R (ASCII), copied once.
nanobind::str letters(std::string_view text);

// Binds solver::SearchResult as SearchResult; entries return the native struct.
void init_result(nanobind::module_& m);

}  // namespace korvane::solver_binding

#endif  // KORVANE_SOLVER_BINDING_RESULT_H_
