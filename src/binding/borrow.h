// Shared and exclusive borrows of a PuzzleCore instance's record.
//
// A borrow is a scope: it marks `borrow_flag` and holds a reference to the instance from the
// moment it is taken until it is dropped, on every way out of the call, a Fault included.
// All of it runs under the interpreter lock (see puzzle_type.h).
#ifndef KORVANE_BINDING_BORROW_H_
#define KORVANE_BINDING_BORROW_H_

#include <Python.h>

#include "src/binding/errors.h"
#include "src/binding/outcome.h"
#include "src/binding/puzzle_type.h"

namespace korvane::binding {

// Any number of readers at a time, never together with a writer. Check taken() after
// construction: a refused borrow changes neither the flag nor the reference count.
class SharedBorrow {
 public:
  explicit SharedBorrow(PuzzleCoreObject* self) noexcept
      : self_(self->borrow_flag == -1 ? nullptr : self) {
    if (self_ == nullptr) [[unlikely]]
      return;
    ++self_->borrow_flag;
    Py_INCREF(&self_->ob_base);
  }
  SharedBorrow(const SharedBorrow&) = delete;
  SharedBorrow& operator=(const SharedBorrow&) = delete;
  ~SharedBorrow() {
    if (self_ == nullptr) return;
    --self_->borrow_flag;
    Py_DECREF(&self_->ob_base);
  }

  bool taken() const noexcept { return self_ != nullptr; }
  // The error of a refused shared borrow; out of line, off the path of every call.
  [[gnu::cold, gnu::noinline]] static BoundaryError refusal() {
    return BoundaryError::runtime_error("Already mutably borrowed");
  }
  // REQUIRES: taken().
  const engine::PuzzleCore& record() const noexcept { return self_->record; }

 private:
  PuzzleCoreObject* const self_;
};

// One writer at a time, with no readers. Check taken() after construction.
class ExclusiveBorrow {
 public:
  explicit ExclusiveBorrow(PuzzleCoreObject* self) noexcept
      : self_(self->borrow_flag != 0 ? nullptr : self) {
    if (self_ == nullptr) [[unlikely]]
      return;
    self_->borrow_flag = -1;
    Py_INCREF(&self_->ob_base);
  }
  ExclusiveBorrow(const ExclusiveBorrow&) = delete;
  ExclusiveBorrow& operator=(const ExclusiveBorrow&) = delete;
  ~ExclusiveBorrow() {
    if (self_ == nullptr) return;
    self_->borrow_flag = 0;
    Py_DECREF(&self_->ob_base);
  }

  bool taken() const noexcept { return self_ != nullptr; }
  // The error of a refused exclusive borrow; out of line, off the path of every call.
  [[gnu::cold, gnu::noinline]] static BoundaryError refusal() {
    return BoundaryError::runtime_error("Already borrowed");
  }
  // REQUIRES: taken().
  engine::PuzzleCore& record() const noexcept { return self_->record; }

 private:
  PuzzleCoreObject* const self_;
};

}  // namespace korvane::binding

#endif  // KORVANE_BINDING_BORROW_H_
