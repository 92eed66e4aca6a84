// CallGuard: the one place where errors and faults of an entry become Python exceptions.
//
// Every entry from the interpreter runs its body inside a guard. The body returns a value or a
// BoundaryError and may throw a Fault; nothing native ever leaves the guard.
#ifndef KORVANE_BINDING_GUARD_H_
#define KORVANE_BINDING_GUARD_H_

#include <Python.h>

#include <cassert>
#include <new>

#include "src/binding/errors.h"
#include "src/binding/outcome.h"
#include "src/binding/ref.h"
#include "src/engine/fault.h"

namespace korvane::binding {
namespace detail {

// How many entries the current thread is inside. Initial-exec TLS keeps the update a single
// instruction.
[[gnu::tls_model("initial-exec")]] inline thread_local int t_entry_count = 0;

// Counts the thread in for the scope's lifetime.
class EntryScope {
 public:
  EntryScope() noexcept { ++t_entry_count; }
  ~EntryScope() { --t_entry_count; }
  EntryScope(const EntryScope&) = delete;
  EntryScope& operator=(const EntryScope&) = delete;
};

// The last-defence stop for a native exception that left a guard's catching region: writes a
// fault report and ends the process without unwinding further.
[[noreturn]] void last_defence_stop() noexcept;

// The catching region: runs `body`, turning a Fault into InternalFault and native memory
// exhaustion into MemoryError. Any other native exception passes on to the last-defence stop.
template <class Result, class Body>
Result run_caught(Body& body) {
  try {
    return body();
  } catch (const engine::Fault& fault) {
    return from_fault(fault);
  } catch (const std::bad_alloc&) {
    return BoundaryError::no_memory();
  }
}

inline void check_exit(PyObject* result) noexcept {
#ifndef NDEBUG
  assert((result == nullptr) == (PyErr_Occurred() != nullptr));
#else
  (void)result;
#endif
}

}  // namespace detail

// Guard for the entries that return an object: a new reference, or NULL with exactly one
// exception set. `body` returns Outcome<Ref>.
template <class Body>
inline PyObject* call_guard(Body&& body) noexcept {
  try {
    detail::EntryScope entry;
    Outcome<Ref> outcome = detail::run_caught<Outcome<Ref>>(body);
    PyObject* result = nullptr;
    if (outcome.ok()) [[likely]] {
      result = outcome.value().release();
    } else {
      set_current(outcome.take_error());
    }
    detail::check_exit(result);
    return result;
  } catch (...) {
    detail::last_defence_stop();
  }
}

// Guard for deallocation: `body` returns nothing. A caught fault is reported through the
// interpreter's unraisable hook; whatever was pending before is kept.
template <class Body>
inline void call_guard_dealloc(Body&& body) noexcept {
  try {
    detail::EntryScope entry;
    Outcome<void> outcome = detail::run_caught<Outcome<void>>(body);
    if (!outcome.ok()) [[unlikely]] {
      Ref pending = Ref::steal(PyErr_GetRaisedException());
      set_current(outcome.take_error());
      PyErr_WriteUnraisable(nullptr);
      PyErr_SetRaisedException(pending.release());  // steals; null leaves nothing pending
    }
  } catch (...) {
    detail::last_defence_stop();
  }
}

}  // namespace korvane::binding

#endif  // KORVANE_BINDING_GUARD_H_
