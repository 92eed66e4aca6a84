// The Batch methods that return numpy views of its buffers.
#include "src/gym_binding/views.h"

#include <nanobind/ndarray.h>

#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "src/gym_binding/batch_holder.h"

namespace nb = nanobind;

namespace korvane::gym_binding {
namespace {

// Nothing is copied: the array points straight at `data`, and `owner` is the object nanobind keeps
// alive for as long as the array lives. T is deduced from the pointer, so a pointer to const gives
// a read-only array. The extents are not checked against the buffer.
template <class T>
nb::ndarray<nb::numpy, T> view(nb::handle owner, T* data,
                               std::initializer_list<std::size_t> shape) {
  return nb::ndarray<nb::numpy, T>(data, shape, owner);
}

gym::Batch& of(nb::handle_t<PyBatch> self) {
  return get(nb::cast<PyBatch&>(self));
}

}  // namespace

// The methods go onto the class batch_class() returns, so the module argument stays unused. Each
// lambda takes the Python handle, not a PyBatch&, because view() needs the object itself as the
// owner.
void init_views(nb::module_&) {
  batch_class()
      .def(
          "observations",
          [](nb::handle_t<PyBatch> self) {
            gym::Batch& batch = of(self);
            // Observations are flattened to one row per environment: one of shape 4 x 4 x 16
            // becomes 256 columns.
            return view(self, batch.observations(), {batch.num_envs(), batch.obs_per_env()});
          },
          "The observation buffer, num_envs x values per observation.")
      .def(
          "cells",
          [](nb::handle_t<PyBatch> self) {
            gym::Batch& batch = of(self);
            // The pointer is to environment 0's board, and the shape then spans all boards, so
            // they must lie one after another: with 16 cells each, board 2 starts at element 32.
            return view(self, batch.cells(0), {batch.num_envs(), batch.cells_per_env()});
          },
          "The boards, num_envs x rows*cols: the live state, so read-only.")
      .def(
          "rewards",
          [](nb::handle_t<PyBatch> self) {
            gym::Batch& batch = of(self);
            return view(self, batch.rewards(), {batch.num_envs()});
          },
          "The reward buffer.")
      .def(
          "terminations",
          [](nb::handle_t<PyBatch> self) {
            gym::Batch& batch = of(self);
            return view(self, batch.terminations(), {batch.num_envs()});
          },
          "The termination buffer.")
      .def(
          "truncations",
          [](nb::handle_t<PyBatch> self) {
            gym::Batch& batch = of(self);
            return view(self, batch.truncations(), {batch.num_envs()});
          },
          "The truncation buffer.")
      .def(
          "masks",
          [](nb::handle_t<PyBatch> self) {
            gym::Batch& batch = of(self);
            return view(self, batch.masks(), {batch.num_envs(), std::size_t{4}});
          },
          "The action-mask buffer, num_envs x 4.");
}

}  // namespace korvane::gym_binding
