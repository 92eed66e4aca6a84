// The solver's answers as Python objects.
#include "src/solver_binding/result.h"

#include <cstring>

namespace nb = nanobind;

namespace korvane::solver_binding {

nb::str letters(std::string_view text) {
  // PyUnicode_FromStringAndSize would decode the letters as UTF-8: this copies them as they are.
  PyObject* s = PyUnicode_New(static_cast<Py_ssize_t>(text.size()), 127);  // new reference
  if (s == nullptr) throw nb::python_error();
  std::memcpy(PyUnicode_1BYTE_DATA(s), text.data(), text.size());
  return nb::steal<nb::str>(s);
}

nb::tuple result_tuple(const solver::SearchResult& r) {
  const std::string_view name = solver::heuristic_name(r.heuristic);
  return nb::make_tuple(letters(r.moves), r.nodes, r.seconds, nb::str(name.data(), name.size()),
                        r.lower_bound);
}

}  // namespace korvane::solver_binding
