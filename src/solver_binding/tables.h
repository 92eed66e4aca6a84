// The pattern tables from Python: prepare() (build or load the tables once, progress on stderr,
// interruptible) and whether a heuristic's tables are ready.
//
// Contract: prepare() takes the cache directory as bytes (any name the file system takes) and
// gives the file's path as bytes; it runs on a worker thread like the searches (interrupt.h).
#ifndef KORVANE_SOLVER_BINDING_TABLES_H_
#define KORVANE_SOLVER_BINDING_TABLES_H_

#include <nanobind/nanobind.h>

namespace korvane::solver_binding {

void init_tables(nanobind::module_& m);

}  // namespace korvane::solver_binding

#endif  // KORVANE_SOLVER_BINDING_TABLES_H_
