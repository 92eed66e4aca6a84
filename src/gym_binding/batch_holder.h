// The Python object that holds a batch of environments (korvane_gym._native.Batch), and its
// registration with the stepping methods.
//
// Contract: a PyBatch made by __init__ or __setstate__ holds a batch for its whole life; one made
// by Batch.__new__ alone holds none, and every method refuses it (get() throws). The batch's
// buffers never move, so the views of views.h stay valid while the object lives.
#ifndef KORVANE_GYM_BINDING_BATCH_HOLDER_H_
#define KORVANE_GYM_BINDING_BATCH_HOLDER_H_

#include <nanobind/nanobind.h>

#include <atomic>
#include <memory>

#include "src/gym/batch.h"

namespace korvane::gym_binding {

struct PyBatch {
  std::unique_ptr<gym::Batch> batch;
  std::atomic<bool> busy{false};  // see busy.h

  explicit PyBatch(std::unique_ptr<gym::Batch> b) : batch(std::move(b)) {}
};

// The batch, or RuntimeError "the environment state is not initialised".
gym::Batch& get(PyBatch& b);

// The registered class, for the files that add methods to it. REQUIRES: init_batch() ran.
nanobind::class_<PyBatch> batch_class();

// Registers Batch with its constructor, properties, seeding, resets, boards and step.
void init_batch(nanobind::module_& m);

}  // namespace korvane::gym_binding

#endif  // KORVANE_GYM_BINDING_BATCH_HOLDER_H_
