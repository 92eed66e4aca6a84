// The pattern tables from Python: prepare() (build or load the tables once, progress on stderr,
// interruptible) and whether a heuristic's tables are ready.
//
// Contract: the cache directory is set by korvane_solver before every call that may read
// tables; prepare() runs on a worker thread like the searches (interrupt.h).
#pragma once

#include <nanobind/nanobind.h>

namespace korvane::solver_binding {

void init_tables(nanobind::module_& m);

}  // namespace korvane::solver_binding
