// The numpy views of a batch's buffers (observations, cells, rewards, terminations, truncations,
// masks), added to Batch. Each view keeps the Batch object alive, and the buffers never move.
// The output buffers are writable (a step rewrites them whole); the cells, which the next step
// reads, are not.
#ifndef KORVANE_GYM_BINDING_VIEWS_H_
#define KORVANE_GYM_BINDING_VIEWS_H_

#include <nanobind/nanobind.h>

namespace korvane::gym_binding {

// REQUIRES: init_batch() ran.
void init_views(nanobind::module_& m);

}  // namespace korvane::gym_binding

#endif  // KORVANE_GYM_BINDING_VIEWS_H_
