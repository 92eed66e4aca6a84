// The one translation of the C++ exceptions leaving korvane_gym._native into Python exceptions,
// shared by nanobind's dispatch (a registered translator) and the raw fast-call entry.
//
// Contract: set_python_error() sets the Python error of the exception in flight: a Python error
// as it is; nanobind's builtin exceptions (nb::value_error, nb::type_error, nb::index_error, ...)
// as their Python type; std::bad_alloc -> MemoryError "not enough memory"; any other
// std::exception -> RuntimeError with its text. REQUIRES: the GIL held.
#ifndef KORVANE_GYM_BINDING_ERRORS_H_
#define KORVANE_GYM_BINDING_ERRORS_H_

#include <nanobind/nanobind.h>

#include <exception>

namespace korvane::gym_binding {

void set_python_error(const std::exception_ptr& error) noexcept;

// Registers set_python_error as the translator of this module's nanobind domain (its own, so
// that no other module's exceptions reach it).
void init_errors(nanobind::module_& m);

}  // namespace korvane::gym_binding

#endif  // KORVANE_GYM_BINDING_ERRORS_H_
