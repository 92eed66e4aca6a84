// The raw fast-call entry of the single environment's step.
#include "src/gym_binding/fast_step.h"

#include <exception>

#include "src/gym_binding/errors.h"
#include "src/gym_binding/stepper.h"

namespace nb = nanobind;

namespace korvane::gym_binding {
namespace {

// NULL exactly when a Python error is set; every C++ exception goes through set_python_error.
PyObject* step_fastcall(PyObject*, PyObject* const* args, Py_ssize_t nargs) noexcept {
  if (nargs != 2) {
    PyErr_SetString(PyExc_TypeError, "step(stepper, action) takes 2 arguments");
    return nullptr;
  }
  try {
    if (!nb::isinstance<Stepper>(args[0]) || !nb::inst_ready(args[0])) {
      PyErr_SetString(PyExc_TypeError, "step: the first argument must be a Stepper");
      return nullptr;
    }
    return step_pooled(args[0], args[1]);
  } catch (...) {
    set_python_error(std::current_exception());
  }
  return nullptr;
}

// Lives as long as the module's function object that points at it.
PyMethodDef step_def = {
    "step", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(&step_fastcall)),
    METH_FASTCALL,
    "step(stepper, action) -> (obs, reward, terminated, truncated, {'action_mask': mask}): "
    "one step of a batch of one, obs and mask new rows of the stepper's pools."};

}  // namespace

void init_fast_step(nb::module_& m) {
  PyObject* fn = PyCFunction_New(&step_def, nullptr);  // new reference, NULL with an error set
  if (fn == nullptr) throw nb::python_error();
  m.attr("step") = nb::steal(fn);
}

}  // namespace korvane::gym_binding
