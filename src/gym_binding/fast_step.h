// korvane_gym._native.step(stepper, action): the single environment's step, bound as a plain
// METH_FASTCALL function without nanobind's dispatch, since it is the hot path.
#pragma once

#include <nanobind/nanobind.h>

namespace korvane::gym_binding {

// REQUIRES: init_stepper() ran.
void init_fast_step(nanobind::module_& m);

}  // namespace korvane::gym_binding
