// The PuzzleCore Python type: instance layout, type object, constructor and deallocation.
//
// Interpreter-lock assumptions: every instance is touched only by entries that hold the
// interpreter lock and never release it, so `borrow_flag` is a plain counter without atomics.
// 0 means free, -1 exclusively borrowed, n > 0 n shared borrows (see borrow.h).
#ifndef KORVANE_BINDING_PUZZLE_TYPE_H_
#define KORVANE_BINDING_PUZZLE_TYPE_H_

#include <Python.h>

#include <cstdint>

#include "src/binding/errors.h"
#include "src/binding/outcome.h"
#include "src/engine/game.h"

namespace korvane::binding {

// The memory of one instance. `record` is constructed in place by the constructor and
// destroyed by the deallocation; the interpreter's allocator only provides the bytes.
struct PuzzleCoreObject {
  PyObject ob_base;
  engine::PuzzleCore record;
  std::int64_t borrow_flag;
};

inline PuzzleCoreObject* as_puzzle(PyObject* object) noexcept {
  return reinterpret_cast<PuzzleCoreObject*>(object);
}

namespace detail {
// The type once created; never released.
inline PyTypeObject* g_type_object = nullptr;
Outcome<PyTypeObject*> create_puzzle_core_type();
}  // namespace detail

// The PuzzleCore type, borrowed; created on the first successful call.
inline Outcome<PyTypeObject*> puzzle_core_type() {
  if (detail::g_type_object != nullptr) [[likely]]
    return detail::g_type_object;
  return detail::create_puzzle_core_type();
}

// `self` as a PuzzleCore instance, or null if it is none (then see receiver_error).
inline PuzzleCoreObject* receiver_of(PyObject* self) noexcept {
  PyTypeObject* type = detail::g_type_object;
  // An object's type is never null, so the exact test needs no check that the type exists.
  if (Py_IS_TYPE(self, type)) [[likely]]
    return as_puzzle(self);
  if (type == nullptr || !PyType_IsSubtype(Py_TYPE(self), type)) return nullptr;
  return as_puzzle(self);
}

// The conversion failure for a receiver that is no PuzzleCore.
[[gnu::cold, gnu::noinline]] inline BoundaryError receiver_error(PyObject* self) {
  return BoundaryError::conversion_failure(Py_TYPE(self), "PuzzleCore");
}

}  // namespace korvane::binding

#endif  // KORVANE_BINDING_PUZZLE_TYPE_H_
