// The toolkit's progress line (src/solver/progress.h) for Python: korvane_solver._native.Progress,
// which the command line and korvane_gym's datasets draw theirs with, as the table builds do.
//
// Contract: Progress(label, total=0, noun="", show=None, after=None): show None draws only when
// standard error is a terminal, True always, False never; after None waits
// $KORVANE_PROGRESS_AFTER seconds (else 0.5) before the line shows. advance(count=1) adds to the
// count, clear() erases the line (also when the object goes). Called with the GIL held.
#ifndef KORVANE_SOLVER_BINDING_PROGRESS_H_
#define KORVANE_SOLVER_BINDING_PROGRESS_H_

#include <nanobind/nanobind.h>

namespace korvane::solver_binding {

void init_progress(nanobind::module_& m);

}  // namespace korvane::solver_binding

#endif  // KORVANE_SOLVER_BINDING_PROGRESS_H_
