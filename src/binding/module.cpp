// Module initialisation: PyInit_korvane, the one exported symbol.
//
// Single-phase initialisation, owned by the first interpreter that runs it; the module is
// created once and cached for later imports in that interpreter.
#include <Python.h>

#include <atomic>
#include <cstdint>
#include <string>

#include "src/binding/errors.h"
#include "src/binding/guard.h"
#include "src/binding/object_text.h"
#include "src/binding/outcome.h"
#include "src/binding/puzzle_type.h"
#include "src/binding/ref.h"

namespace korvane::binding {
namespace {

// Identifier of the interpreter that first ran initialisation; -1 until then.
std::atomic<std::int64_t> g_owner_interpreter{-1};
// The module after the first successful initialisation; never released.
PyObject* g_module_cache = nullptr;
// The interned key "__all__"; never released.
PyObject* g_all_key = nullptr;

PyModuleDef g_module_definition = {
    PyModuleDef_HEAD_INIT,
    "korvane",  // m_name
    "",         // m_doc
    0,          // m_size
    nullptr,    // m_methods
    nullptr,    // m_slots
    nullptr,    // m_traverse
    nullptr,    // m_clear
    nullptr,    // m_free
};

// Runs at the very end of interpreter finalization, when every object above is gone with the
// interpreter: an embedding application that initializes Python again starts from scratch.
void forget_process_objects() noexcept {
  g_module_cache = nullptr;
  g_all_key = nullptr;
  detail::g_type_object = nullptr;
  detail::forget_internal_fault_type();
  g_owner_interpreter.store(-1, std::memory_order_seq_cst);
}

PyObject* all_name() {
  if (g_all_key == nullptr) {
    Ref interned = made(PyUnicode_InternFromString("__all__"));
    if (g_all_key == nullptr) g_all_key = interned.release();
  }
  return g_all_key;
}

// Sets `name` to `value` on `module` and lists the name in its __all__. Takes over both.
Outcome<void> add_to_module(PyObject* module, Ref name, Ref value) {
  Ref all = Ref::steal(PyObject_GetAttr(module, all_name()));
  if (!all) {
    BoundaryError lookup = fetch_current();
    PyObject* exception = normalize(lookup);
    if (!PyErr_GivenExceptionMatches(reinterpret_cast<PyObject*>(Py_TYPE(exception)),
                                     PyExc_AttributeError)) {
      return lookup;
    }
    all = made(PyList_New(0));
    if (PyObject_SetAttr(module, all_name(), all.get()) != 0) return fetch_current();
  } else if (!PyList_Check(all.get())) {
    return BoundaryError::conversion_failure(Py_TYPE(all.get()), kListTarget);
  }
  if (PyList_Append(all.get(), name.get()) != 0) {
    BoundaryError reason = fetch_current();
    engine::raise_fault("could not append __name__ to __all__: " + object_text(normalize(reason)));
  }
  if (PyObject_SetAttr(module, name.get(), value.get()) != 0) return fetch_current();
  return {};
}

Outcome<void> populate_module(PyObject* module) {
  auto type = puzzle_core_type();
  if (!type.ok()) return type.take_error();
  Ref name = made(PyUnicode_FromString("PuzzleCore"));
  return add_to_module(module, std::move(name),
                       Ref::borrow(reinterpret_cast<PyObject*>(type.value())));
}

Outcome<Ref> init_module() {
  const std::int64_t id = PyInterpreterState_GetID(PyInterpreterState_Get());
  if (id == -1) return fetch_current();
  std::int64_t expected = -1;
  if (!g_owner_interpreter.compare_exchange_strong(expected, id, std::memory_order_seq_cst) &&
      expected != id) {
    return BoundaryError::import_error("korvane does not support sub-interpreters");
  }
  if (g_module_cache != nullptr) return Ref::borrow(g_module_cache);

  Ref module = Ref::steal(PyModule_Create(&g_module_definition));
  if (!module) return fetch_current();
  if (auto populated = populate_module(module.get()); !populated.ok()) {
    return populated.take_error();
  }
  if (g_module_cache == nullptr) {
    g_module_cache = module.release();
    static_cast<void>(Py_AtExit(forget_process_objects));  // a full table only loses the reset
  }
  return Ref::borrow(g_module_cache);
}

}  // namespace
}  // namespace korvane::binding

PyMODINIT_FUNC PyInit_korvane() noexcept {
  return korvane::binding::call_guard(korvane::binding::init_module);
}
