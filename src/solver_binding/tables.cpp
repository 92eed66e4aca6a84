#include "src/solver_binding/tables.h"

#include <nanobind/stl/optional.h>
#include <nanobind/stl/string.h>

#include <atomic>
#include <optional>
#include <string>

#include "src/solver/solve.h"
#include "src/solver_binding/convert.h"
#include "src/solver_binding/interrupt.h"

// Builds from before the table store landed keep a directory of their own and prepare nothing.
#if __has_include("src/solver/table_store.h")
#include "src/solver/table_store.h"
#define KORVANE_SOLVER_TABLE_STORE 1
#else
#define KORVANE_SOLVER_TABLE_STORE 0
#endif

namespace nb = nanobind;
using namespace nb::literals;

namespace korvane::solver_binding {
namespace {

#if !KORVANE_SOLVER_TABLE_STORE
namespace fallback {
std::string directory;
void set_cache_directory(const std::string& path) {
  directory = path;
}
const std::string& cache_directory() {
  return directory;
}
std::string prepare(solver::Heuristic, const std::atomic<bool>*, bool) {
  throw solver::Unsupported("this build has no table store");
}
bool tables_ready(solver::Heuristic) {
  return false;
}
}  // namespace fallback
namespace store = fallback;
#else
namespace store = solver;
#endif

template <class Path>
std::string path_text(const Path& path) {
  if constexpr (requires { path.string(); }) {
    return path.string();
  } else {
    return std::string(path);
  }
}

std::string prepare(const std::optional<std::string>& heuristic) {
  const solver::Heuristic h = to_heuristic(heuristic);
  std::atomic<bool> cancel{false};
  std::string path;
  run_interruptible(
      1, [&](std::size_t) { path = path_text(store::prepare(h, &cancel, true)); }, cancel, 0);
  return path;
}

}  // namespace

void define_tables(nb::module_& m) {
  m.def(
      "set_cache_directory", [](const std::string& path) { store::set_cache_directory(path); },
      "path"_a, "Where tables are read from and written to.");
  m.def(
      "cache_directory", [] { return path_text(store::cache_directory()); },
      "The directory set last.");
  m.def("prepare", &prepare, "heuristic"_a.none(),
        "Builds or loads the heuristic's tables into the cache; the file's path.");
  m.def(
      "tables_ready",
      [](const std::optional<std::string>& heuristic) {
        return store::tables_ready(to_heuristic(heuristic));
      },
      "heuristic"_a.none(), "Whether the heuristic's tables are built or loaded.");
}

}  // namespace korvane::solver_binding
