// prepare() and tables_ready() of korvane_solver._native.
#include "src/solver_binding/tables.h"

#include <atomic>
#include <string>

#include "src/solver/solve.h"
#include "src/solver_binding/convert.h"
#include "src/solver_binding/interrupt.h"

namespace nb = nanobind;
using namespace nb::literals;

namespace korvane::solver_binding {
namespace {

// The path as bytes: the directory need not be UTF-8.
nb::bytes prepare(nb::handle heuristic, nb::bytes cache_directory) {
  // The same flag goes to to_options and to run_interruptible, so it is declared first and
  // outlives both uses.
  std::atomic<bool> cancel{false};
  const solver::SearchOptions o = to_options(heuristic, 1, 0, cache_directory, cancel);
  std::string path;
  // The callable fills a plain std::string by reference and touches no Python object; the bytes
  // result is built only after run_interruptible has returned.
  run_interruptible(
      1, [&](std::size_t) { path = solver::prepare(o, true); }, cancel, 0);
  return nb::bytes(path.data(), path.size());
}

}  // namespace

void init_tables(nb::module_& m) {
  // Without none(), nanobind would reject a None heuristic before prepare() could pass it to
  // to_options.
  m.def("prepare", &prepare, "heuristic"_a.none(), "cache_directory"_a,
        "Builds or loads the heuristic's tables into the cache directory; the file's path.");
  // Runs directly in the calling thread, with no cancel flag, unlike prepare().
  m.def(
      "tables_ready",
      [](nb::handle heuristic) { return solver::tables_ready(to_heuristic(heuristic)); },
      "heuristic"_a.none(), "Whether the heuristic's tables are built or loaded.");
}

}  // namespace korvane::solver_binding
