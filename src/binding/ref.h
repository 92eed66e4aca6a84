// Ref: the one owning handle for a Python reference.
#ifndef KORVANE_BINDING_REF_H_
#define KORVANE_BINDING_REF_H_

#include <Python.h>

namespace korvane::binding {

// Owns one strong reference (or none). Built only through named ownership: `steal` adopts a
// new reference, `borrow` takes a reference of its own. Move-only; no implicit conversions.
// Requires the interpreter lock wherever a non-empty Ref is dropped.
class Ref {
 public:
  Ref() noexcept = default;

  // Adopts `object`, a new reference or null.
  [[nodiscard]] static Ref steal(PyObject* object) noexcept { return Ref(object); }
  // Takes a new reference to `object`, a borrowed reference or null.
  [[nodiscard]] static Ref borrow(PyObject* object) noexcept { return Ref(Py_XNewRef(object)); }

  Ref(Ref&& other) noexcept : object_(other.object_) { other.object_ = nullptr; }
  // Installs the new pointer before dropping the old: the decref may run Python code that
  // reaches this handle again.
  Ref& operator=(Ref&& other) noexcept {
    PyObject* old = object_;
    object_ = other.object_;
    other.object_ = nullptr;
    Py_XDECREF(old);
    return *this;
  }
  Ref(const Ref&) = delete;
  Ref& operator=(const Ref&) = delete;
  ~Ref() { Py_XDECREF(object_); }

  [[nodiscard]] PyObject* get() const noexcept { return object_; }
  // Hands the reference to the caller; the handle is empty afterwards.
  [[nodiscard]] PyObject* release() noexcept {
    PyObject* object = object_;
    object_ = nullptr;
    return object;
  }
  explicit operator bool() const noexcept { return object_ != nullptr; }

 private:
  explicit Ref(PyObject* object) noexcept : object_(object) {}
  PyObject* object_ = nullptr;
};

}  // namespace korvane::binding

#endif  // KORVANE_BINDING_REF_H_
