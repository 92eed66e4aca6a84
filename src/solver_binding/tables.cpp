// prepare() and tables_ready() of korvane_solver._native.
#include "src/solver_binding/tables.h"

#include <nanobind/stl/string.h>

#include <atomic>
#include <string>

#include "src/solver/solve.h"
#include "src/solver/table_store.h"
#include "src/solver_binding/convert.h"
#include "src/solver_binding/interrupt.h"

namespace nb = nanobind;
using namespace nb::literals;

namespace korvane::solver_binding {
namespace {

std::string prepare(nb::handle heuristic) {
  const solver::Heuristic h = to_heuristic(heuristic);
  std::atomic<bool> cancel{false};
  std::string path;
  run_interruptible(
      1, [&](std::size_t) { path = solver::prepare(h, &cancel, true); }, cancel, 0);
  return path;
}

}  // namespace

void init_tables(nb::module_& m) {
  m.def(
      "set_cache_directory", [](const std::string& path) { solver::set_cache_directory(path); },
      "path"_a, "Where tables are read from and written to.");
  m.def(
      "cache_directory", [] { return solver::cache_directory(); }, "The directory set last.");
  m.def("prepare", &prepare, "heuristic"_a.none(),
        "Builds or loads the heuristic's tables into the cache; the file's path.");
  m.def(
      "tables_ready",
      [](nb::handle heuristic) { return solver::tables_ready(to_heuristic(heuristic)); },
      "heuristic"_a.none(), "Whether the heuristic's tables are built or loaded.");
}

}  // namespace korvane::solver_binding
