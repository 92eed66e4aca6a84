// The single environment's stepper (korvane_gym._native.Stepper): new observation and mask
// arrays on every step (Gymnasium wants data never shared between calls) without the cost of
// making arrays one at a time. The stepper makes pools of them in bulk, K rows each, in memory
// of its own; step k writes row k of each pool and returns row k's views.
//
// Contract: nothing Python does to the objects a stepper handed out or was given can make it
// write outside its pools. The pools are numpy arrays over memory the stepper allocated and holds
// itself (numpy does not own it, so they cannot be resized, and releasing the memoryview numpy
// keeps under them does not free it), the row views live in a tuple only the stepper holds, and
// its batch (a batch of one, checked when made) never changes its buffers.
#ifndef KORVANE_GYM_BINDING_STEPPER_H_
#define KORVANE_GYM_BINDING_STEPPER_H_

#include <nanobind/nanobind.h>

#include <cstddef>
#include <cstdint>

namespace korvane::gym_binding {

struct Stepper {
  nanobind::object batch;  // the PyBatch, a batch of one
  // The current pools: their memory, numpy arrays over it and tuples of their rows.
  nanobind::capsule obs_memory, mask_memory;
  nanobind::object obs_pool, mask_pool;
  nanobind::tuple obs_rows, mask_rows;
  std::uint8_t* obs_base = nullptr;
  bool* mask_base = nullptr;
  std::size_t slot = 0, count = 0;
};

// One step of the stepper's batch of one as Gymnasium returns it: (observation, reward,
// terminated, truncated, {"action_mask": mask}); a new reference. Borrows both arguments.
// REQUIRES: `stepper` is a ready Stepper. Throws std::bad_alloc when a new pool does not fit.
PyObject* step_pooled(PyObject* stepper, PyObject* action);

// Registers Stepper.
void init_stepper(nanobind::module_& m);

}  // namespace korvane::gym_binding

#endif  // KORVANE_GYM_BINDING_STEPPER_H_
