#include "src/solver_binding/errors.h"

#include <nanobind/nanobind.h>

#include "src/solver/solve.h"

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
  } catch (const solver::Unsupported& e) {
    PyErr_SetString(PyExc_ValueError, e.what());
  } catch (const solver::Stopped& e) {
    PyErr_SetString(PyExc_KeyboardInterrupt, e.what());
  }
  // Everything else (Python errors, StopIteration, std::bad_alloc, other std::exception) is
  // nanobind's default translation: the error in flight, MemoryError, RuntimeError.
}

}  // namespace

void register_translator() {
  nb::register_exception_translator(translate);
}

}  // namespace korvane::solver_binding
