// korvane_gym._native: the environment kernels (src/gym) behind korvane_gym. A Batch holds any
// number of environments and the numpy buffers a step writes; the single environment is a batch
// of one with a lean step (Stepper) that returns what Gymnasium's step returns. Board checks reuse
// the solver's texts.
#include <nanobind/nanobind.h>
#include <nanobind/ndarray.h>
#include <nanobind/stl/string.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "src/common/random.h"
#include "src/gym/batch.h"
#include "src/gym/start_board.h"
#include "src/solver/board.h"
#include "src/solver/board_check.h"

namespace nb = nanobind;
using namespace nb::literals;

namespace korvane::gym_binding {
namespace {

using gym::Batch;

// Refuse batches whose buffers would pass 4 GiB: a mistake, never a wish.
constexpr std::uint64_t kMaxBufferBytes = std::uint64_t{1} << 32;

struct PyBatch {
  std::unique_ptr<Batch> batch;
  std::atomic<bool> busy{false};

  explicit PyBatch(std::unique_ptr<Batch> b) : batch(std::move(b)) {}
};

// Held across a call that may release the GIL: a second thread is refused, never let in.
class Busy {
 public:
  explicit Busy(PyBatch& b) : b_(b) {
    if (b_.busy.exchange(true)) {
      throw std::runtime_error("the environment is being stepped by another thread");
    }
  }
  ~Busy() { b_.busy.store(false); }
  Busy(const Busy&) = delete;
  Busy& operator=(const Busy&) = delete;

 private:
  PyBatch& b_;
};

Batch& get(PyBatch& b) {
  if (!b.batch) throw std::runtime_error("the environment state is not initialised");
  return *b.batch;
}

std::size_t env_index(Batch& batch, std::int64_t env) {
  if (env < 0 || static_cast<std::uint64_t>(env) >= batch.num_envs()) {
    throw nb::index_error(("environment index " + std::to_string(env) + " out of range 0 to " +
                           std::to_string(batch.num_envs() - 1))
                              .c_str());
  }
  return static_cast<std::size_t>(env);
}

void make_batch(PyBatch* self, std::int64_t side, std::int64_t num_envs, int reward, int obs,
                std::int64_t max_steps, std::int64_t scramble, bool autoreset) {
  if (side < 2 || side > 16) {
    throw nb::value_error(("side must be 2 to 16, got " + std::to_string(side)).c_str());
  }
  if (num_envs < 1) throw nb::value_error("num_envs must be at least 1");
  if (max_steps < 1 || max_steps > 0xFFFFFFFFLL) {
    throw nb::value_error("max_episode_steps must be 1 to 4294967295");
  }
  if (scramble < 0 || scramble > gym::kMaxScramble) {
    throw nb::value_error("scramble must be 1 to 100000");
  }
  if (reward < 0 || reward > 1 || obs < 0 || obs > 1) throw nb::value_error("unknown kind");
  gym::Config config;
  config.side = static_cast<std::size_t>(side);
  config.reward = static_cast<gym::RewardKind>(reward);
  config.obs = static_cast<gym::ObsKind>(obs);
  config.max_steps = static_cast<std::uint32_t>(max_steps);
  config.scramble = static_cast<std::uint32_t>(scramble);
  config.autoreset = autoreset;
  const std::string error = gym::check_config(config);
  if (!error.empty()) throw nb::value_error(error.c_str());
  const std::uint64_t n = config.side * config.side;
  const std::uint64_t per_env = (config.obs == gym::ObsKind::onehot ? n * n : n) + 2 * n + 64;
  if (static_cast<std::uint64_t>(num_envs) > kMaxBufferBytes / per_env) {
    throw nb::value_error(("num_envs " + std::to_string(num_envs) +
                           " needs more than 4 GiB of buffers; use fewer environments")
                              .c_str());
  }
  new (self) PyBatch(std::make_unique<Batch>(config, static_cast<std::size_t>(num_envs)));
}

// The action of a single environment: a Python int or anything with __index__ (numpy ints).
std::int64_t to_action(PyObject* action) {
  nb::object index;
  if (PyLong_CheckExact(action)) {
    index = nb::borrow(action);
  } else if (PyIndex_Check(action) && !PyBool_Check(action)) {
    index = nb::steal(PyNumber_Index(action));  // NULL with an error set
    if (!index.is_valid()) throw nb::python_error();
  } else {
    throw nb::type_error(
        ("action must be an int 0 to 3, not " + std::string(Py_TYPE(action)->tp_name)).c_str());
  }
  int overflow = 0;
  const long value = PyLong_AsLongAndOverflow(index.ptr(), &overflow);
  if (value == -1 && PyErr_Occurred()) throw nb::python_error();
  if (overflow != 0 || value < 0 || value > 3) {
    const std::string text = nb::cast<std::string>(nb::str(index));
    throw nb::value_error(("action must be 0 to 3 (U, D, L, R), got " + text).c_str());
  }
  return value;
}

// The single environment's stepper: new observation and mask arrays on every step (Gymnasium
// wants data never shared between calls) without the cost of making arrays one at a time.
// A Python callable makes pools of them in bulk: (obs_pool, [obs_pool[i] ...], mask_pool,
// [mask_pool[i] ...]), K rows each; step k writes row k of each pool and returns its views.
// Only the pools' own buffers are ever written, so whatever the callable returns is safe.
struct Stepper {
  nb::object batch;       // the PyBatch, a batch of one
  nb::object make_pools;  // () -> (obs_pool, obs_views, mask_pool, mask_views)
  nb::object obs_pool, obs_views, mask_pool, mask_views;
  std::uint8_t* obs_base = nullptr;
  std::uint8_t* mask_base = nullptr;
  std::size_t slot = 0, count = 0;
};

// The writable, contiguous buffer of a pool, checked to hold `bytes` bytes.
std::uint8_t* pool_buffer(const nb::object& pool, std::size_t bytes) {
  Py_buffer view;
  if (PyObject_GetBuffer(pool.ptr(), &view, PyBUF_CONTIG) != 0) throw nb::python_error();
  auto* data = static_cast<std::uint8_t*>(view.buf);
  const bool fits = view.len >= 0 && static_cast<std::size_t>(view.len) == bytes;
  PyBuffer_Release(&view);  // the pool object is held, so its buffer stays put
  if (!fits) throw nb::value_error("the stepper's pools do not match the environment");
  return data;
}

void refill(Stepper& st, Batch& batch) {
  nb::object made = st.make_pools();
  if (!PyTuple_Check(made.ptr()) || PyTuple_GET_SIZE(made.ptr()) != 4) {
    throw nb::type_error("make_pools must return a 4-tuple");
  }
  nb::tuple t = nb::borrow<nb::tuple>(made);
  nb::object obs_pool = t[0], obs_views = t[1], mask_pool = t[2], mask_views = t[3];
  if (!PyList_CheckExact(obs_views.ptr()) || !PyList_CheckExact(mask_views.ptr())) {
    throw nb::type_error("make_pools must return lists of views");
  }
  const Py_ssize_t k = PyList_GET_SIZE(obs_views.ptr());
  if (k < 1 || PyList_GET_SIZE(mask_views.ptr()) != k) {
    throw nb::value_error("make_pools must return as many observation views as mask views");
  }
  const std::size_t rows = static_cast<std::size_t>(k);
  st.obs_base = pool_buffer(obs_pool, rows * batch.obs_per_env());
  st.mask_base = pool_buffer(mask_pool, rows * 4);
  st.obs_pool = obs_pool;
  st.mask_pool = mask_pool;
  st.obs_views = obs_views;
  st.mask_views = mask_views;
  st.slot = 0;
  st.count = rows;
}

// One step of a batch of one as Gymnasium returns it: (observation, reward, terminated,
// truncated, {"action_mask": mask}).
PyObject* step_pooled(PyObject* stepper_obj, PyObject* action) {
  static PyObject* mask_key = PyUnicode_InternFromString("action_mask");
  if (mask_key == nullptr) throw nb::python_error();
  Stepper& st = *nb::inst_ptr<Stepper>(stepper_obj);
  PyBatch& pb = *nb::inst_ptr<PyBatch>(st.batch.ptr());
  Batch& batch = get(pb);
  const std::int64_t a = to_action(action);
  if (st.slot >= st.count) refill(st, batch);
  {
    Busy busy(pb);
    batch.step(&a);
  }
  const std::size_t per = batch.obs_per_env();
  std::memcpy(st.obs_base + st.slot * per, batch.observations(), per);
  std::memcpy(st.mask_base + st.slot * 4, batch.masks(), 4);
  PyObject* obs = PyList_GET_ITEM(st.obs_views.ptr(), st.slot);
  PyObject* mask = PyList_GET_ITEM(st.mask_views.ptr(), st.slot);
  ++st.slot;
  nb::object info = nb::steal(PyDict_New());
  if (!info.is_valid() || PyDict_SetItem(info.ptr(), mask_key, mask) != 0) {
    throw nb::python_error();
  }
  nb::object reward = nb::steal(PyFloat_FromDouble(batch.rewards()[0]));
  if (!reward.is_valid()) throw nb::python_error();
  PyObject* out = PyTuple_New(5);
  if (out == nullptr) throw nb::python_error();
  PyObject* terminated = batch.terminations()[0] ? Py_True : Py_False;
  PyObject* truncated = batch.truncations()[0] ? Py_True : Py_False;
  Py_INCREF(obs);
  Py_INCREF(terminated);
  Py_INCREF(truncated);
  PyTuple_SET_ITEM(out, 0, obs);
  PyTuple_SET_ITEM(out, 1, reward.release().ptr());
  PyTuple_SET_ITEM(out, 2, terminated);
  PyTuple_SET_ITEM(out, 3, truncated);
  PyTuple_SET_ITEM(out, 4, info.release().ptr());
  return out;
}

PyObject* step_fastcall(PyObject*, PyObject* const* args, Py_ssize_t nargs) {
  if (nargs != 2) {
    PyErr_SetString(PyExc_TypeError, "step(stepper, action) takes 2 arguments");
    return nullptr;
  }
  try {
    if (!nb::isinstance<Stepper>(args[0]) || !nb::inst_ready(args[0])) {
      PyErr_SetString(PyExc_TypeError, "step: the first argument must be a Stepper");
      return nullptr;
    }
    return step_pooled(args[0], args[1]);
  } catch (nb::python_error& e) {
    e.restore();
  } catch (const nb::builtin_exception& e) {
    PyErr_SetString(
        e.type() == nb::exception_type::value_error ? PyExc_ValueError : PyExc_TypeError, e.what());
  } catch (const std::exception& e) {
    PyErr_SetString(PyExc_RuntimeError, e.what());
  }
  return nullptr;
}

using Actions = nb::ndarray<const std::int64_t, nb::ndim<1>, nb::c_contig, nb::device::cpu>;

void step_all(PyBatch& self, Actions actions) {
  Batch& batch = get(self);
  if (actions.shape(0) != batch.num_envs()) {
    throw nb::value_error(("actions must hold " + std::to_string(batch.num_envs()) +
                           " values, got " + std::to_string(actions.shape(0)))
                              .c_str());
  }
  const std::int64_t* a = actions.data();
  for (std::size_t i = 0; i < batch.num_envs(); ++i) {
    if (a[i] < 0 || a[i] > 3) {
      throw nb::value_error(
          ("actions[" + std::to_string(i) + "] must be 0 to 3, got " + std::to_string(a[i]))
              .c_str());
    }
  }
  Busy busy(self);
  nb::gil_scoped_release release;
  batch.step(a);
}

// "" or the first fault of a board given as side*side values in row order.
std::string board_error(
    std::int64_t side,
    nb::ndarray<const std::int64_t, nb::ndim<1>, nb::c_contig, nb::device::cpu> values,
    solver::Board& board) {
  if (side < 1 || static_cast<std::uint64_t>(side) > solver::kMaxSide) {
    return solver::side_too_large_error(static_cast<std::size_t>(side));
  }
  const std::size_t s = static_cast<std::size_t>(side);
  if (values.shape(0) != s * s) return "board must hold side*side values";
  std::string error =
      solver::make_board(s, std::span<const std::int64_t>(values.data(), s * s), board);
  if (error.empty()) error = solver::unsolvable_reason(board);
  return error;
}

template <class T>
nb::ndarray<nb::numpy, T> view(nb::handle owner, T* data,
                               std::initializer_list<std::size_t> shape) {
  return nb::ndarray<nb::numpy, T>(data, shape, owner);
}

}  // namespace
}  // namespace korvane::gym_binding

NB_MODULE(_native, m) {
  using namespace korvane::gym_binding;
  namespace gym = korvane::gym;
  m.doc() = "Native environment kernels for korvane_gym";

  nb::class_<PyBatch>(m, "Batch", "Environments stepped together, with their output buffers.")
      .def(
          "__init__",
          [](PyBatch* self, std::int64_t side, std::int64_t num_envs, int reward, int obs,
             std::int64_t max_steps, std::int64_t scramble, bool autoreset) {
            make_batch(self, side, num_envs, reward, obs, max_steps, scramble, autoreset);
          },
          "side"_a, "num_envs"_a, "reward"_a, "obs"_a, "max_steps"_a, "scramble"_a, "autoreset"_a)
      .def_prop_ro("num_envs", [](PyBatch& b) { return get(b).num_envs(); })
      .def_prop_ro("side", [](PyBatch& b) { return get(b).config().side; })
      .def(
          "seed",
          [](PyBatch& b, std::int64_t env, std::uint64_t seed) {
            Batch& batch = get(b);
            const std::size_t i = env_index(batch, env);
            Busy busy(b);
            batch.seed(i, seed);
          },
          "env"_a, "seed"_a, "Seeds one environment's start-board generator.")
      .def(
          "reset",
          [](PyBatch& b, std::int64_t env) {
            Batch& batch = get(b);
            const std::size_t i = env_index(batch, env);
            Busy busy(b);
            batch.reset(i);
          },
          "env"_a, "A new start board for one environment from its generator.")
      .def(
          "reset_all",
          [](PyBatch& b) {
            Batch& batch = get(b);
            Busy busy(b);
            nb::gil_scoped_release release;
            for (std::size_t i = 0; i < batch.num_envs(); ++i) batch.reset(i);
          },
          "A new start board for every environment.")
      .def(
          "set_board",
          [](PyBatch& b, std::int64_t env,
             nb::ndarray<const std::int64_t, nb::ndim<1>, nb::c_contig, nb::device::cpu> values) {
            Batch& batch = get(b);
            const std::size_t i = env_index(batch, env);
            korvane::solver::Board board;
            const std::string error =
                board_error(static_cast<std::int64_t>(batch.config().side), values, board);
            if (!error.empty()) throw nb::value_error(error.c_str());
            std::vector<std::uint8_t> cells(board.cells.begin(), board.cells.end());
            Busy busy(b);
            batch.set_board(i, cells.data());
          },
          "env"_a, "values"_a, "One environment starts from a given board (checked).")
      .def("step", &step_all, "actions"_a, "One step of every environment (GIL released).")
      .def(
          "distance",
          [](PyBatch& b, std::int64_t env) {
            Batch& batch = get(b);
            return batch.distance(env_index(batch, env));
          },
          "env"_a, "The Manhattan distance of one environment's board.")
      .def(
          "elapsed",
          [](PyBatch& b, std::int64_t env) {
            Batch& batch = get(b);
            return batch.steps(env_index(batch, env));
          },
          "env"_a, "Steps taken in one environment's episode.")
      .def(
          "observations",
          [](nb::handle_t<PyBatch> self) {
            Batch& batch = get(nb::cast<PyBatch&>(self));
            return view(self, batch.observations(), {batch.num_envs(), batch.obs_per_env()});
          },
          "The observation buffer, num_envs x values per observation.")
      .def(
          "cells",
          [](nb::handle_t<PyBatch> self) {
            Batch& batch = get(nb::cast<PyBatch&>(self));
            return view(self, const_cast<std::uint8_t*>(batch.cells(0)),
                        {batch.num_envs(), batch.cells_per_env()});
          },
          "The boards, num_envs x side*side (the live state: read, never write).")
      .def(
          "rewards",
          [](nb::handle_t<PyBatch> self) {
            Batch& batch = get(nb::cast<PyBatch&>(self));
            return view(self, batch.rewards(), {batch.num_envs()});
          },
          "The reward buffer.")
      .def(
          "terminations",
          [](nb::handle_t<PyBatch> self) {
            Batch& batch = get(nb::cast<PyBatch&>(self));
            return view(self, batch.terminations(), {batch.num_envs()});
          },
          "The termination buffer.")
      .def(
          "truncations",
          [](nb::handle_t<PyBatch> self) {
            Batch& batch = get(nb::cast<PyBatch&>(self));
            return view(self, batch.truncations(), {batch.num_envs()});
          },
          "The truncation buffer.")
      .def(
          "masks",
          [](nb::handle_t<PyBatch> self) {
            Batch& batch = get(nb::cast<PyBatch&>(self));
            return view(self, batch.masks(), {batch.num_envs(), std::size_t{4}});
          },
          "The action-mask buffer, num_envs x 4.")
      .def("__getstate__",
           [](PyBatch& b) {
             const std::string s = get(b).save();
             return nb::bytes(s.data(), s.size());
           })
      .def("__setstate__", [](PyBatch* self, nb::bytes state) {
        std::unique_ptr<Batch> batch;
        const std::string error = Batch::load(std::string(state.c_str(), state.size()), batch);
        if (!error.empty()) throw nb::value_error(error.c_str());
        new (self) PyBatch(std::move(batch));
      });

  nb::class_<Stepper>(m, "Stepper", "The single environment's step, with its array pools.")
      .def(
          "__init__",
          [](Stepper* self, nb::handle_t<PyBatch> batch, nb::callable make_pools) {
            if (get(nb::cast<PyBatch&>(batch)).num_envs() != 1) {
              throw nb::value_error("a Stepper steps a batch of one");
            }
            new (self) Stepper();
            self->batch = nb::borrow(batch);
            self->make_pools = make_pools;
          },
          "batch"_a, "make_pools"_a);

  // The single environment's step, bound without nanobind's dispatch: it is the hot path.
  static PyMethodDef step_def = {
      "step", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(&step_fastcall)),
      METH_FASTCALL,
      "step(stepper, action) -> (obs, reward, terminated, truncated, {'action_mask': mask}): "
      "one step of a batch of one, obs and mask new rows of the stepper's pools."};
  PyObject* fn = PyCFunction_New(&step_def, nullptr);
  if (fn == nullptr) throw nb::python_error();
  m.attr("step") = nb::steal(fn);

  m.def(
      "default_max_steps",
      [](std::int64_t side) {
        if (side < 2 || side > 16) {
          throw nb::value_error(("side must be 2 to 16, got " + std::to_string(side)).c_str());
        }
        return gym::default_max_steps(static_cast<std::size_t>(side));
      },
      "side"_a, "The default step limit of an episode on this side.");

  m.def(
      "board_error",
      [](std::int64_t side,
         nb::ndarray<const std::int64_t, nb::ndim<1>, nb::c_contig, nb::device::cpu> values) {
        korvane::solver::Board board;
        return board_error(side, values, board);
      },
      "side"_a, "values"_a,
      "\"\" for a valid, solvable board given as side*side values in row order, else why not.");

  m.def(
      "random_boards",
      [](std::int64_t side, std::int64_t count, std::uint64_t seed) {
        if (side < 2 || side > 16) {
          throw nb::value_error(("side must be 2 to 16, got " + std::to_string(side)).c_str());
        }
        const std::size_t n = static_cast<std::size_t>(side * side);
        if (count < 0 || static_cast<std::uint64_t>(count) > kMaxBufferBytes / n) {
          throw nb::value_error("count must be 0 to 4 GiB of boards");
        }
        const std::size_t c = static_cast<std::size_t>(count);
        auto* data = new std::uint8_t[c * n + 1];
        nb::capsule owner(data, [](void* p) noexcept { delete[] static_cast<std::uint8_t*>(p); });
        {
          nb::gil_scoped_release release;
          gym::Rng rng(seed);
          for (std::size_t i = 0; i < c; ++i) {
            gym::draw_uniform(static_cast<std::size_t>(side), rng, data + i * n);
          }
        }
        return nb::ndarray<nb::numpy, std::uint8_t, nb::ndim<2>>(data, {c, n}, owner);
      },
      "side"_a, "count"_a, "seed"_a,
      "count boards drawn uniformly from the solvable non-goal boards, count x side*side.");
}
