// korvane_gym._native.step(stepper, action): the single environment's step, bound as a plain
// METH_FASTCALL function without nanobind's dispatch, since it is the hot path.
#ifndef KORVANE_GYM_BINDING_FAST_STEP_H_
#define KORVANE_GYM_BINDING_FAST_STEP_H_

#include <nanobind/nanobind.h>

namespace korvane::gym_binding {

// REQUIRES: init_stepper() ran.
void init_fast_step(nanobind::module_& m);

}  // namespace korvane::gym_binding

#endif  // KORVANE_GYM_BINDING_FAST_STEP_H_
