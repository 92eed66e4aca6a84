// The gym binding's exception ladder: C++ exceptions into Python errors.
#include "src/gym_binding/errors.h"

#include <new>

namespace nb = nanobind;

namespace korvane::gym_binding {
namespace {

// Rethrows a captured C++ exception and leaves it as the pending Python error. nanobind's
// translator hook and the raw step entry both end in set_python_error(), so the same exception
// gives the same Python type on either path. The table here covers nanobind's own exception kinds,
// with RuntimeError for a kind not listed.
PyObject* python_type(nb::exception_type type) {
  switch (type) {
    case nb::exception_type::stop_iteration:
      return PyExc_StopIteration;
    case nb::exception_type::index_error:
      return PyExc_IndexError;
    case nb::exception_type::key_error:
      return PyExc_KeyError;
    case nb::exception_type::value_error:
      return PyExc_ValueError;
    case nb::exception_type::type_error:
      return PyExc_TypeError;
    case nb::exception_type::buffer_error:
      return PyExc_BufferError;
    case nb::exception_type::import_error:
      return PyExc_ImportError;
    case nb::exception_type::attribute_error:
      return PyExc_AttributeError;
    default:
      return PyExc_RuntimeError;
  }
}

void translate(const std::exception_ptr& error, void*) {
  set_python_error(error);
}

}  // namespace

void set_python_error(const std::exception_ptr& error) noexcept {
  try {
    // Rethrowing recovers the exception's type from the pointer. The handlers run from special to
    // general: std::exception is a base of the others, and placed first it would turn them all
    // into RuntimeError.
    std::rethrow_exception(error);
  } catch (nb::python_error& e) {
    e.restore();
  } catch (const nb::builtin_exception& e) {
    PyErr_SetString(python_type(e.type()), e.what());
  } catch (const std::bad_alloc&) {
    PyErr_SetString(PyExc_MemoryError, "not enough memory");
  } catch (const std::exception& e) {
    PyErr_SetString(PyExc_RuntimeError, e.what());
  }  // nothing else is thrown here: anything else ends the process (noexcept)
}

void init_errors(nb::module_&) {
  nb::register_exception_translator(translate);
}

}  // namespace korvane::gym_binding
