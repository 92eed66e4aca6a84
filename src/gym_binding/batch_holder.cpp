// korvane_gym._native.Batch: construction, seeding, resets, given boards and the batched step.
#include "src/gym_binding/batch_holder.h"

#include <nanobind/ndarray.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "src/gym_binding/busy.h"
#include "src/gym_binding/checks.h"

namespace nb = nanobind;
using namespace nb::literals;

namespace korvane::gym_binding {
namespace {

// Binds a batch of environments to Python. A call reaches its batch through get(), which refuses
// an object without one; arguments are checked next, and seeding, resets, given boards and steps
// then hold a Busy guard while they change the batch. The step and the reset of all environments
// also release the GIL, and from then on the guard alone keeps a second thread out. Actions come
// as one-dimensional contiguous CPU arrays, so they can be read through a plain pointer.
template <class T>
using Actions = nb::ndarray<const T, nb::ndim<1>, nb::c_contig, nb::device::cpu>;

// One step of every environment; int64 or uint64 actions, so that a value is reported as given.
template <class T>
void step_all(PyBatch& self, Actions<T> actions) {
  gym::Batch& batch = get(self);
  if (actions.shape(0) != batch.num_envs()) {
    throw nb::value_error(("actions must hold " + std::to_string(batch.num_envs()) +
                           " values, got " + std::to_string(actions.shape(0)))
                              .c_str());
  }
  const T* a = actions.data();
  // The whole array is checked before any environment moves, so a refused call changes nothing:
  // for [0, 3, 4] the error names actions[2] and no step is taken.
  for (std::size_t i = 0; i < batch.num_envs(); ++i) {
    // For uint64 actions the first test is never true; a value such as 2^63 is caught by the
    // second and printed as a positive number.
    if (a[i] < 0 || a[i] > 3) {
      throw nb::value_error(
          ("actions[" + std::to_string(i) + "] must be 0 to 3, got " + std::to_string(a[i]))
              .c_str());
    }
  }
  // The order of these two objects matters. The guard is taken while the GIL is still held, so its
  // refusal can be thrown as a Python error; on the way out the GIL is taken back first and the
  // batch is marked free after that.
  Busy busy(self);
  nb::gil_scoped_release release;
  // 0 to 3 alike in both types; a signed and an unsigned type may alias.
  batch.step(reinterpret_cast<const std::int64_t*>(a));
}

}  // namespace

gym::Batch& get(PyBatch& b) {
  if (!b.batch) throw std::runtime_error("the environment state is not initialised");
  return *b.batch;
}

nb::class_<PyBatch> batch_class() {
  // Wraps the type object that is already registered, so def() on the result adds methods to the
  // same Python class. Before init_batch() there is no such type to wrap.
  return nb::borrow<nb::class_<PyBatch>>(nb::type<PyBatch>());
}

void init_batch(nb::module_& m) {
  nb::class_<PyBatch>(m, "Batch", "Environments stepped together, with their output buffers.")
      .def(
          "__init__",
          [](PyBatch* self, std::int64_t rows, std::int64_t cols, nb::int_ num_envs,
             std::int64_t reward, std::int64_t obs, std::int64_t max_steps, std::int64_t scramble,
             bool autoreset, BoardValues goal) {
            const gym::Config config = batch_config(rows, cols, num_envs, reward, obs, max_steps,
                                                    scramble, autoreset, goal);
            // Must follow batch_config(), which has refused the counts that this cast could not
            // hold.
            const auto count = nb::cast<std::size_t>(num_envs);  // checked: 1 to max_num_envs
            // Python has already allocated the object when __init__ runs, so the PyBatch is built
            // in place. A refused option throws before this line and leaves nothing half built.
            new (self) PyBatch(std::make_unique<gym::Batch>(config, count));
          },
          "rows"_a, "cols"_a, "num_envs"_a, "reward"_a, "obs"_a, "max_steps"_a, "scramble"_a,
          "autoreset"_a, "goal"_a)
      .def_prop_ro("num_envs", [](PyBatch& b) { return get(b).num_envs(); })
      .def_prop_ro("rows", [](PyBatch& b) { return get(b).config().shape().rows; })
      .def_prop_ro("cols", [](PyBatch& b) { return get(b).config().shape().cols; })
      .def(
          "seed",
          [](PyBatch& b, std::int64_t env, std::uint64_t seed) {
            gym::Batch& batch = get(b);
            const std::size_t i = env_index(batch, env);
            // Needed although this call keeps the GIL: a step in another thread runs without it
            // and could be working on the same batch right now.
            Busy busy(b);
            batch.seed(i, seed);
          },
          "env"_a, "seed"_a, "Seeds one environment's start-board generator.")
      .def(
          "reset",
          [](PyBatch& b, std::int64_t env) {
            gym::Batch& batch = get(b);
            const std::size_t i = env_index(batch, env);
            Busy busy(b);
            batch.reset(i);
          },
          "env"_a, "A new start board for one environment from its generator.")
      .def(
          "reset_all",
          [](PyBatch& b) {
            gym::Batch& batch = get(b);
            // Guard first, then the release, as in step_all().
            Busy busy(b);
            nb::gil_scoped_release release;
            for (std::size_t i = 0; i < batch.num_envs(); ++i) batch.reset(i);
          },
          "A new start board for every environment.")
      .def(
          "set_board",
          [](PyBatch& b, std::int64_t env, BoardValues values) {
            gym::Batch& batch = get(b);
            const std::size_t i = env_index(batch, env);
            std::vector<std::uint8_t> cells;
            // cells is filled only when the text comes back empty, so set_board() below gets a
            // full, checked board, and a refused one leaves the environment as it was.
            const std::string error =
                board_error(batch.config().shape(), batch.config().goal, values, cells);
            if (!error.empty()) throw nb::value_error(error.c_str());
            Busy busy(b);
            batch.set_board(i, cells.data());
          },
          "env"_a, "values"_a, "One environment starts from a given board (checked).")
      .def("step", &step_all<std::int64_t>, "actions"_a,
           "One step of every environment (GIL released).")
      .def("step", &step_all<std::uint64_t>, "actions"_a.noconvert(),
           "One step of every environment (GIL released).")
      .def(
          "goal",
          [](PyBatch& b) {
            const gym::Batch& batch = get(b);
            // The bytes object is a copy, so it stays valid after the batch is gone.
            return nb::bytes(batch.goal(), batch.cells_per_env());
          },
          "The goal's cells in row order, as bytes.")
      .def(
          "distance",
          [](PyBatch& b, std::int64_t env) {
            gym::Batch& batch = get(b);
            return batch.distance(env_index(batch, env));
          },
          "env"_a, "The Manhattan distance of one environment's board.")
      .def(
          "elapsed",
          [](PyBatch& b, std::int64_t env) {
            gym::Batch& batch = get(b);
            return batch.steps(env_index(batch, env));
          },
          "env"_a, "Steps taken in one environment's episode.");
}

}  // namespace korvane::gym_binding
