// The searches from Python: search, the anytime search (search_anytime), lower_bound, the fast
// solver as one str (solve_fast), and solve_many (searches and fast solutions of many boards),
// with the machine's thread count and the fast solver's bounds.
//
// Contract: every entry converts and checks its arguments with the GIL held (convert.h), then
// runs the native work without it (interrupt.h): short jobs on the calling thread, the rest on
// worker threads that Ctrl-C or a time limit stops. solve_many's boards are all checked before
// any is solved; a failure on one board is raised naming it ("boards[3]: ...") and stops the
// others, or, when asked, is handed back in the board's place while the others go on.
#ifndef KORVANE_SOLVER_BINDING_SEARCH_H_
#define KORVANE_SOLVER_BINDING_SEARCH_H_

#include <nanobind/nanobind.h>

namespace korvane::solver_binding {

void init_search(nanobind::module_& m);

}  // namespace korvane::solver_binding

#endif  // KORVANE_SOLVER_BINDING_SEARCH_H_
