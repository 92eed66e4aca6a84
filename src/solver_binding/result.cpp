// The solver's answers as Python objects: solution letters, and SearchResult.
#include "src/solver_binding/result.h"

#include <cstring>

#include "src/solver/options.h"

namespace nb = nanobind;

namespace korvane::solver_binding {

nb::str letters(std::string_view text) {
  // PyUnicode_FromStringAndSize would decode the letters as UTF-8: this copies them as they are.
  PyObject* s = PyUnicode_New(static_cast<Py_ssize_t>(text.size()), 127);  // new reference
  if (s == nullptr) throw nb::python_error();
  std::memcpy(PyUnicode_1BYTE_DATA(s), text.data(), text.size());
  return nb::steal<nb::str>(s);
}

void init_result(nb::module_& m) {
  using solver::SearchResult;
  nb::class_<SearchResult>(m, "SearchResult", "What a search found.")
      .def_prop_ro(
          "moves", [](const SearchResult& r) { return letters(r.moves); },
          "The solution: the letters U/D/L/R.")
      .def_ro("nodes", &SearchResult::nodes, "The nodes expanded.")
      .def_ro("seconds", &SearchResult::seconds, "The search's time.")
      .def_prop_ro(
          "heuristic",
          [](const SearchResult& r) {
            const std::string_view name = solver::heuristic_name(r.heuristic);
            return nb::str(name.data(), name.size());
          },
          "The name of the heuristic used.")
      .def_ro("lower_bound", &SearchResult::lower_bound,
              "A proven lower bound on the optimal length.");
}

}  // namespace korvane::solver_binding
