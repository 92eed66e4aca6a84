// The single environment's stepper (korvane_gym._native.Stepper): new observation and mask
// arrays on every step (Gymnasium wants data never shared between calls) without the cost of
// making arrays one at a time. A Python callable makes pools of them in bulk: (obs_pool,
// [obs_pool[i] ...], mask_pool, [mask_pool[i] ...]), K rows each; step k writes row k of each pool
// and returns its views.
#pragma once

#include <nanobind/nanobind.h>

#include <cstddef>
#include <cstdint>

namespace korvane::gym_binding {

struct Stepper {
  nanobind::object batch;       // the PyBatch, a batch of one
  nanobind::object make_pools;  // () -> (obs_pool, obs_views, mask_pool, mask_views)
  nanobind::object obs_pool, obs_views, mask_pool, mask_views;
  std::uint8_t* obs_base = nullptr;
  std::uint8_t* mask_base = nullptr;
  std::size_t slot = 0, count = 0;
};

// One step of the stepper's batch of one as Gymnasium returns it: (observation, reward,
// terminated, truncated, {"action_mask": mask}); a new reference. Borrows both arguments.
// REQUIRES: `stepper` is a ready Stepper.
PyObject* step_pooled(PyObject* stepper, PyObject* action);

// Registers Stepper.
void init_stepper(nanobind::module_& m);

}  // namespace korvane::gym_binding
