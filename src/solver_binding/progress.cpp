// Progress of korvane_solver._native: the native progress line for Python code.
#include "src/solver_binding/progress.h"

#include <nanobind/stl/optional.h>
#include <nanobind/stl/string.h>

#include <cstdint>
#include <optional>
#include <string>

#include "src/solver/progress.h"

namespace nb = nanobind;
using namespace nb::literals;

namespace korvane::solver_binding {

// Exposes the native progress line as a Python class whose constructor turns optional arguments
// into the native settings. The methods then act directly on the native object held inside the
// Python one.
void init_progress(nb::module_& m) {
  using solver::ProgressLine;
  nb::class_<ProgressLine>(m, "Progress", "A progress line on standard error.")
      .def(
          "__init__",
          [](ProgressLine* self, std::string label, std::uint64_t total, std::string noun,
             std::optional<bool> show, std::optional<double> after) {
            // The outer test asks whether a value was given, the inner one what it is: None gives
            // terminal, True always, False never.
            const ProgressLine::Show how = !show   ? ProgressLine::Show::terminal
                                           : *show ? ProgressLine::Show::always
                                                   : ProgressLine::Show::never;
            // nanobind passes storage that is allocated but not constructed, hence placement new.
            // An `after` of 0.0 counts as given, so it does not fall back to progress_after().
            new (self) ProgressLine(std::move(label), total, std::move(noun), how,
                                    after ? *after : solver::progress_after());
          },
          "label"_a, "total"_a = 0, "noun"_a = "", "show"_a.none() = nb::none(),
          "after"_a.none() = nb::none())
      .def(
          "advance", [](ProgressLine& line, std::uint64_t count) { line.advance(count); },
          "count"_a = 1, "Adds to the count; the line is redrawn when it is due.")
      .def("clear", &ProgressLine::clear, "Erases the line if it is drawn.");
}

}  // namespace korvane::solver_binding
