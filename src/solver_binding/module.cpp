// korvane_solver._native: the search library for korvane_solver, one concept a file pair.
#include <nanobind/nanobind.h>

#include "src/solver_binding/convert.h"
#include "src/solver_binding/errors.h"
#include "src/solver_binding/progress.h"
#include "src/solver_binding/result.h"
#include "src/solver_binding/rules.h"
#include "src/solver_binding/search.h"
#include "src/solver_binding/stream.h"
#include "src/solver_binding/tables.h"

// Runs when Python imports the module, passing one module object through each init function in
// turn, so that every class and function lands in the same namespace; an exception from an init
// function fails the import.
NB_MODULE(_native, m) {
  namespace sb = korvane::solver_binding;
  m.doc() = "Native search for korvane_solver";
  sb::init_errors(m);
  sb::init_convert(m);
  sb::init_rules(m);
  sb::init_result(m);
  sb::init_search(m);
  sb::init_stream(m);
  sb::init_tables(m);
  sb::init_progress(m);
}
