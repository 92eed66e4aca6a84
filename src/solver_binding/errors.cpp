// The translation of the solver's C++ exceptions into the Python exceptions users see.
#include "src/solver_binding/errors.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>

#include "src/solver/options.h"

namespace nb = nanobind;

namespace korvane::solver_binding {
namespace {

// korvane_solver.UnsupportedError, made by init_errors and held by the module.
PyObject* unsupported_type = nullptr;

// Sets the Python error with the text, whose bytes need not be UTF-8 (a path from the cache
// directory): they are decoded as os.fsdecode decodes names.
void set_error(PyObject* type, const char* text) {
  PyObject* message = PyUnicode_DecodeUTF8(text, static_cast<Py_ssize_t>(std::strlen(text)),
                                           "surrogateescape");  // new reference
  if (message == nullptr) return;                               // the decoding's error stands
  PyErr_SetObject(type, message);
  Py_DECREF(message);
}

// OSError(errno, strerror, filename): Python makes it the subclass of the error number
// (PermissionError, NotADirectoryError, ...); the file's name is decoded as os.fsdecode does.
void set_file_error(const solver::FileError& e) {
  PyObject* name = PyUnicode_DecodeFSDefaultAndSize(
      e.path.data(), static_cast<Py_ssize_t>(e.path.size()));  // new reference
  if (name == nullptr) return;
  PyObject* error =
      PyObject_CallFunction(PyExc_OSError, "isO", e.code, std::strerror(e.code), name);
  Py_DECREF(name);
  if (error == nullptr) return;
  PyErr_SetObject(reinterpret_cast<PyObject*>(Py_TYPE(error)), error);
  Py_DECREF(error);
}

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

std::string timeout_text(double seconds) {
  char text[80];
  std::snprintf(text, sizeof text, "no solution within the time limit of %g s", seconds);
  return text;
}

// Sets the Python error of the exception, its text after `prefix`; a Stopped by a time limit
// is worded with the limit when it is known (time_limit > 0).
void set_python_error(const std::exception_ptr& error, const std::string& prefix,
                      double time_limit) {
  auto set = [&](PyObject* type, const std::string& text) {
    set_error(type, (prefix + text).c_str());
  };
  try {
    std::rethrow_exception(error);
  } catch (const InputError& e) {
    set(python_type(e.kind()), e.what());
  } catch (const solver::Stopped& e) {
    if (e.why != solver::Stopped::Why::time_limit) {
      set(PyExc_KeyboardInterrupt, e.what());
    } else {
      set(PyExc_TimeoutError, time_limit > 0 ? timeout_text(time_limit) : e.what());
    }
  } catch (const solver::Unsupported& e) {
    set(unsupported_type, e.what());
  } catch (const std::invalid_argument& e) {
    set(PyExc_ValueError, e.what());
  } catch (const solver::FileError& e) {
    set_file_error(e);  // the system's error, in OSError's own form
  } catch (const std::bad_alloc& e) {
    set(PyExc_MemoryError, e.what());
  } catch (nb::python_error& e) {
    e.restore();
  } catch (const std::exception& e) {
    set(PyExc_RuntimeError, e.what());
  }
}

// Called by nanobind with the exception in flight; sets the Python error for it. (Python
// errors and nanobind's own, StopIteration, never come here: nanobind raises them.)
void translate(const std::exception_ptr& error, void*) {
  set_python_error(error, "", 0);
}

}  // namespace

void raise_timeout(double seconds) {
  set_error(PyExc_TimeoutError, timeout_text(seconds).c_str());
  throw nb::python_error();
}

nb::object python_exception(const std::exception_ptr& error, const std::string& prefix,
                            double time_limit) {
  set_python_error(error, prefix, time_limit);
  return nb::steal(PyErr_GetRaisedException());
}

void raise_python(const std::exception_ptr& error, const std::string& prefix, double time_limit) {
  set_python_error(error, prefix, time_limit);
  throw nb::python_error();
}

void init_errors(nb::module_& m) {
  nb::object unsupported = nb::steal(PyErr_NewExceptionWithDoc(
      "korvane_solver.UnsupportedError",
      "A request the solver cannot serve, such as a search on a side it does not search or a "
      "heuristic for another side; a ValueError.",
      PyExc_ValueError, nullptr));
  if (!unsupported.is_valid()) throw nb::python_error();
  unsupported_type = unsupported.ptr();
  m.attr("UnsupportedError") = unsupported;  // the module's reference keeps it alive
  nb::register_exception_translator(translate);
}

}  // namespace korvane::solver_binding
