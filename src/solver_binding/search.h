// The searches from Python: search, search_many, lower_bound, and the fast solver as one str
// (solve_fast, solve_fast_many), with the machine's thread count and the fast solver's bounds.
//
// Contract: every entry converts and checks its arguments with the GIL held (convert.h), then
// runs the native work without it (interrupt.h): short jobs on the calling thread, the rest on
// worker threads that Ctrl-C or a time limit stops. solve_many's boards are all checked before
// any is solved; a failure on one board stops the others and is raised.
#pragma once

#include <nanobind/nanobind.h>

namespace korvane::solver_binding {

void init_search(nanobind::module_& m);

}  // namespace korvane::solver_binding
