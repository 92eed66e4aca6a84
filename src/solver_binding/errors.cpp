// The translation of the solver's C++ exceptions into the Python exceptions users see.
#include "src/solver_binding/errors.h"

#include <cstdio>
#include <new>
#include <stdexcept>

#include "src/solver/options.h"

namespace nb = nanobind;

namespace korvane::solver_binding {
namespace {

PyObject* python_type(InputError::Kind kind) {
  switch (kind) {
    case InputError::Kind::type_error:
      return PyExc_TypeError;
    case InputError::Kind::value_error:
      return PyExc_ValueError;
    case InputError::Kind::memory_error:
      return PyExc_MemoryError;
  }
  return PyExc_RuntimeError;
}

// Called by nanobind with the exception in flight; sets the Python error for it.
void translate(const std::exception_ptr& error, void*) {
  try {
    std::rethrow_exception(error);
  } catch (const InputError& e) {
    PyErr_SetString(python_type(e.kind()), e.what());
  } catch (const solver::Stopped& e) {
    const bool timed_out = e.why == solver::Stopped::Why::time_limit;
    PyErr_SetString(timed_out ? PyExc_TimeoutError : PyExc_KeyboardInterrupt, e.what());
  } catch (const std::invalid_argument& e) {  // Unsupported too
    PyErr_SetString(PyExc_ValueError, e.what());
  } catch (const std::bad_alloc& e) {
    PyErr_SetString(PyExc_MemoryError, e.what());
  }
  // Everything else (Python errors, StopIteration, other std::exception) is nanobind's
  // default translation: the error in flight, RuntimeError.
}

}  // namespace

void raise_timeout(double seconds) {
  char text[80];
  std::snprintf(text, sizeof text, "no solution within the time limit of %g s", seconds);
  PyErr_SetString(PyExc_TimeoutError, text);
  throw nb::python_error();
}

void init_errors(nb::module_&) {
  nb::register_exception_translator(translate);
}

}  // namespace korvane::solver_binding
