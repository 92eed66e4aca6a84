// BoundaryError and the ways errors and faults cross into the interpreter.
//
// Everything here runs with the interpreter lock held.
#ifndef KORVANE_BINDING_ERRORS_H_
#define KORVANE_BINDING_ERRORS_H_

#include <Python.h>

#include <optional>
#include <source_location>
#include <string>
#include <string_view>
#include <variant>

#include "src/binding/ref.h"
#include "src/engine/fault.h"

namespace korvane::binding {

// Target names of the conversion failure for Python's str and list types.
inline constexpr std::string_view kStrTarget = "str";
inline constexpr std::string_view kListTarget = "list";

// An error on its way to the call guard: an owned, move-only value.
//
// Deferred errors hold an exception class and the data of its argument and create no Python
// object until raised; normalized errors hold one exception object. A deferred error that is
// dropped unraised costs the interpreter nothing.
class [[nodiscard]] BoundaryError {
 public:
  // Deferred errors whose argument is the str of `text`. `text` must be UTF-8.
  static BoundaryError type_error(std::string text) noexcept;
  static BoundaryError value_error(std::string text) noexcept;
  static BoundaryError runtime_error(std::string text) noexcept;
  static BoundaryError import_error(std::string text) noexcept;
  static BoundaryError system_error(std::string text) noexcept;
  // TypeError "'<qualified name of type>' object cannot be converted to '<target>'", its text
  // made only when raised. Holds a reference to `type` until then. `target` must outlive it.
  static BoundaryError conversion_failure(PyTypeObject* type, std::string_view target) noexcept;
  // InternalFault whose args are the 1-tuple of `text`.
  static BoundaryError internal_fault(std::string text) noexcept;
  // MemoryError, raised through the interpreter's preallocated instance.
  static BoundaryError no_memory() noexcept;
  // Holds the exception object `exception` (REQUIRES: non-null).
  static BoundaryError normalized(Ref exception) noexcept;

  BoundaryError(BoundaryError&&) noexcept = default;
  BoundaryError& operator=(BoundaryError&&) noexcept = default;
  BoundaryError(const BoundaryError&) = delete;
  BoundaryError& operator=(const BoundaryError&) = delete;

  friend void set_current(BoundaryError error);
  friend PyObject* normalize(BoundaryError& error);

 private:
  struct Text {
    PyObject* exception_class;  // a built-in exception class, never released
    std::string text;
  };
  struct ConversionFailure {
    Ref type;
    std::string_view target;
  };
  struct FaultText {
    std::string text;
  };
  struct NoMemory {};
  struct Normalizing {};
  // Text, ConversionFailure, FaultText and NoMemory are the deferred forms; Ref is normalized.
  using State = std::variant<Text, ConversionFailure, FaultText, NoMemory, Ref, Normalizing>;

  explicit BoundaryError(State state) noexcept : state_(std::move(state)) {}
  static void raise_deferred(State& state);

  State state_;
};

// Makes `error` the interpreter's pending exception. A deferred error whose str or tuple cannot
// be made prints the interpreter's pending error and raises the fault "Python API call failed".
void set_current(BoundaryError error);

// Turns `error` into its exception object and returns it, borrowed from `error`, which is
// normalized afterwards. Faults if `error` is being normalized already.
PyObject* normalize(BoundaryError& error);

// Takes the interpreter's pending exception, if any, and clears it. An exception whose class is
// exactly InternalFault is resumed instead: its traceback is printed and a Fault with its text
// is thrown (no fault report is written for it).
std::optional<BoundaryError> take_current();

// take_current() after a C-API call reported failure; a SystemError if nothing was pending.
BoundaryError fetch_current();

// Clears whatever the interpreter has pending without looking at it.
void drop_current() noexcept;

// The InternalFault error for a caught Fault.
BoundaryError from_fault(const engine::Fault& fault);

// The InternalFault class, borrowed; created on first need and never released.
PyObject* internal_fault_type();

namespace detail {
// Forgets the class once the interpreter that made it has been finalized.
void forget_internal_fault_type() noexcept;
}  // namespace detail

// For a C-API call that could not make an object: prints the pending error, then faults with
// "Python API call failed".
[[noreturn]] void api_call_failed(std::source_location where = std::source_location::current());

// Returns `object` (a new reference) or, if it is null, takes the api_call_failed road.
inline Ref made(PyObject* object, std::source_location where = std::source_location::current()) {
  if (object == nullptr) [[unlikely]]
    api_call_failed(where);
  return Ref::steal(object);
}

}  // namespace korvane::binding

#endif  // KORVANE_BINDING_ERRORS_H_
