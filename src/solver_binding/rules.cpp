// The option rules of options.h bound for korvane_solver's API and command line.
#include "src/solver_binding/rules.h"

#include <nanobind/stl/string.h>

#include <limits>
#include <string>

#include "src/solver/options.h"
#include "src/solver_binding/convert.h"
#include "src/solver_binding/errors.h"

namespace nb = nanobind;
using namespace nb::literals;

namespace korvane::solver_binding {
namespace {

// The number as a double; past every double, an infinity of its sign.
double to_real(nb::handle value) {
  const double v = PyFloat_AsDouble(value.ptr());
  // -1.0 is both a valid value and the error mark, so only a pending exception tells them apart.
  if (v != -1.0 || !PyErr_Occurred()) return v;
  if (!PyErr_ExceptionMatches(PyExc_OverflowError)) throw nb::python_error();
  // The overflow must be cleared before the comparison below calls into Python again. That
  // comparison finds the sign: -10**400 becomes minus infinity, 10**400 plus infinity.
  PyErr_Clear();
  const int negative = PyObject_RichCompareBool(value.ptr(), nb::int_(0).ptr(), Py_LT);
  if (negative < 0) throw nb::python_error();
  return negative != 0 ? -std::numeric_limits<double>::infinity()
                       : std::numeric_limits<double>::infinity();
}

// Runs repr only when the caller gave no text of its own.
std::string shown_text(nb::handle value, nb::handle shown) {
  return to_text(shown.is_none() ? nb::repr(value) : shown);
}

// An empty text means the rule accepts the value.
void require(const std::string& why) {
  if (!why.empty()) throw InputError::value_error(why);
}

// The rule is asked twice: first on the number alone, then, only if refused, with the shown text.
// An accepted value thus never has its repr taken, which can be long and can run Python code.
double check_weight(nb::handle value, nb::handle shown, const std::string& subject) {
  const double weight = to_real(value);
  if (!solver::weight_error(weight).empty()) {
    require(solver::weight_error(weight, shown_text(value, shown), subject));
  }
  return weight;
}

double check_time_limit(nb::handle value, nb::handle shown, const std::string& subject) {
  const double seconds = to_real(value);
  if (!solver::time_limit_error(seconds).empty()) {
    require(solver::time_limit_error(seconds, shown_text(value, shown), subject));
  }
  // Returns the limit as the searches take it, which may differ from the number passed in;
  // check_seconds returns its number unchanged.
  return solver::effective_time_limit(seconds);
}

double check_seconds(nb::handle value, nb::handle shown) {
  const double seconds = to_real(value);
  if (!solver::seconds_error(seconds).empty()) {
    require(solver::seconds_error(seconds, shown_text(value, shown)));
  }
  return seconds;
}

// The count as a long long, with `overflow` set as PyLong_AsLongLongAndOverflow sets it.
long long read_count(nb::handle value, std::string_view subject, int& overflow) {
  // bool is a subclass of int in Python, so without the second test True would pass as the count
  // 1.
  if (!PyLong_Check(value.ptr()) || PyBool_Check(value.ptr())) {
    throw InputError::type_error(std::string(subject) + " must be an int, not " +
                                 Py_TYPE(value.ptr())->tp_name);
  }
  const long long count = PyLong_AsLongLongAndOverflow(value.ptr(), &overflow);
  // An int out of range also returns -1, but with overflow set to 1 or -1 and no exception, so it
  // is left to the caller's rule.
  if (count == -1 && PyErr_Occurred()) throw nb::python_error();
  return count;
}

long long check_count(nb::handle value, const std::string& subject, nb::handle shown) {
  int overflow = 0;
  const long long count = read_count(value, subject, overflow);
  // The overflow sign goes to the rule with the count, since for 2**70 the count reads -1 and only
  // overflow = 1 tells it from a real -1.
  if (!solver::count_error(subject, count, "", overflow).empty()) {
    require(solver::count_error(subject, count, shown_text(value, shown), overflow));
  }
  return count;
}

}  // namespace

// The cast relies on the rule having refused negative counts first: -1 would turn into the largest
// size_t.
std::size_t to_count(nb::handle value, std::string_view subject) {
  return static_cast<std::size_t>(check_count(value, std::string(subject), nb::none()));
}

void init_rules(nb::module_& m) {
  m.def("check_weight", &check_weight, "value"_a, "shown"_a.none(), "subject"_a,
        "The weight as a float, or ValueError with the rule's text.");
  m.def("check_time_limit", &check_time_limit, "value"_a, "shown"_a.none(), "subject"_a,
        "The time limit in seconds as the searches take it (0: none), or ValueError.");
  m.def("check_seconds", &check_seconds, "value"_a, "shown"_a.none(),
        "The command line's time limit: a finite positive number of seconds, or ValueError.");
  // Here the subject comes before the shown text, the reverse of check_weight and
  // check_time_limit, which matters to positional callers.
  m.def("check_count", &check_count, "value"_a, "subject"_a, "shown"_a.none(),
        "The count as an int, or ValueError with the rule's text.");
}

}  // namespace korvane::solver_binding
