// Shared and exclusive borrows of a PuzzleCore instance's record.
//
// A borrow is a scope: it marks `borrow_flag` and holds a reference to the instance from the
// moment it is taken until it is dropped, on every way out of the call, a Fault included.
// All of it runs under the interpreter lock (see puzzle_type.h).
#ifndef KORVANE_BINDING_BORROW_H_
#define KORVANE_BINDING_BORROW_H_

#include <Python.h>

#include <utility>

#include "src/binding/errors.h"
#include "src/binding/outcome.h"
#include "src/binding/puzzle_type.h"

namespace korvane::binding {

// Any number of readers at a time, never together with a writer.
class SharedBorrow {
 public:
  // Fails with RuntimeError "Already mutably borrowed" while an exclusive borrow is held.
  static Outcome<SharedBorrow> take(PuzzleCoreObject* self) {
    if (self->borrow_flag == -1) [[unlikely]] {
      return BoundaryError::runtime_error("Already mutably borrowed");
    }
    ++self->borrow_flag;
    Py_INCREF(&self->ob_base);
    return SharedBorrow(self);
  }
  SharedBorrow(SharedBorrow&& other) noexcept : self_(std::exchange(other.self_, nullptr)) {}
  SharedBorrow& operator=(SharedBorrow&&) = delete;
  ~SharedBorrow() {
    if (self_ == nullptr) return;
    --self_->borrow_flag;
    Py_DECREF(&self_->ob_base);
  }

  const engine::PuzzleCore& record() const noexcept { return self_->record; }

 private:
  explicit SharedBorrow(PuzzleCoreObject* self) noexcept : self_(self) {}
  PuzzleCoreObject* self_;
};

// One writer at a time, with no readers.
class ExclusiveBorrow {
 public:
  // Fails with RuntimeError "Already borrowed" while any borrow is held.
  static Outcome<ExclusiveBorrow> take(PuzzleCoreObject* self) {
    if (self->borrow_flag != 0) [[unlikely]] return BoundaryError::runtime_error("Already borrowed");
    self->borrow_flag = -1;
    Py_INCREF(&self->ob_base);
    return ExclusiveBorrow(self);
  }
  ExclusiveBorrow(ExclusiveBorrow&& other) noexcept
      : self_(std::exchange(other.self_, nullptr)) {}
  ExclusiveBorrow& operator=(ExclusiveBorrow&&) = delete;
  ~ExclusiveBorrow() {
    if (self_ == nullptr) return;
    self_->borrow_flag = 0;
    Py_DECREF(&self_->ob_base);
  }

  engine::PuzzleCore& record() const noexcept { return self_->record; }

 private:
  explicit ExclusiveBorrow(PuzzleCoreObject* self) noexcept : self_(self) {}
  PuzzleCoreObject* self_;
};

}  // namespace korvane::binding

#endif  // KORVANE_BINDING_BORROW_H_
