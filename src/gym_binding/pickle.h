// Pickling of Batch: __getstate__ gives the whole state as bytes (gym::Batch::save), and
// __setstate__ rebuilds a batch from them, refusing anything but bytes with TypeError and
// anything Batch::load refuses with ValueError.
#ifndef KORVANE_GYM_BINDING_PICKLE_H_
#define KORVANE_GYM_BINDING_PICKLE_H_

#include <nanobind/nanobind.h>

namespace korvane::gym_binding {

// REQUIRES: init_batch() ran.
void init_pickle(nanobind::module_& m);

}  // namespace korvane::gym_binding

#endif  // KORVANE_GYM_BINDING_PICKLE_H_
