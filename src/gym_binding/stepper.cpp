// The single environment's stepper and its array pools.
#include "src/gym_binding/stepper.h"

#include <nanobind/ndarray.h>

#include <cstring>
#include <initializer_list>
#include <memory>
#include <stdexcept>

#include "src/gym_binding/batch_holder.h"
#include "src/gym_binding/busy.h"
#include "src/gym_binding/checks.h"

namespace nb = nanobind;
using namespace nb::literals;

namespace korvane::gym_binding {
namespace {

constexpr std::size_t kPoolRows = 256;  // arrays made at a time for the steps to hand out

// A numpy array of kPoolRows rows of `row_shape` over new memory that it keeps alive, the
// tuple of its rows, and its first element.
template <class T>
struct Pool {
  nb::capsule memory;  // frees the rows' memory when the last holder drops it
  nb::object array;
  nb::tuple rows;
  T* base = nullptr;
};

template <class T>
Pool<T> make_pool(std::initializer_list<std::size_t> row_shape) {
  std::size_t shape[4] = {kPoolRows, 0, 0, 0};
  std::size_t ndim = 1, per_row = 1;
  for (const std::size_t extent : row_shape) {
    shape[ndim++] = extent;
    per_row *= extent;
  }
  std::unique_ptr<T[]> memory(new T[kPoolRows * per_row]());
  Pool<T> pool;
  pool.memory = nb::capsule(memory.get(), [](void* p) noexcept { delete[] static_cast<T*>(p); });
  pool.base = memory.release();  // the capsule frees it from here on
  pool.array = nb::cast(nb::ndarray<nb::numpy, T>(pool.base, ndim, shape, pool.memory));
  pool.rows = nb::steal<nb::tuple>(PySequence_Tuple(pool.array.ptr()));  // NULL on error
  if (!pool.rows.is_valid()) throw nb::python_error();
  return pool;
}

// New pools for the next kPoolRows steps; the stepper changes only once both are made.
void refill(Stepper& st, const gym::Batch& batch) {
  const common::Shape shape = batch.config().shape();
  Pool<std::uint8_t> obs = batch.config().obs == gym::ObsKind::board
                               ? make_pool<std::uint8_t>({shape.rows, shape.cols})
                               : make_pool<std::uint8_t>({shape.rows, shape.cols, shape.cells()});
  Pool<bool> mask = make_pool<bool>({4});
  st.obs_memory = std::move(obs.memory);
  st.obs_pool = std::move(obs.array);
  st.obs_rows = std::move(obs.rows);
  st.obs_base = obs.base;
  st.mask_memory = std::move(mask.memory);
  st.mask_pool = std::move(mask.array);
  st.mask_rows = std::move(mask.rows);
  st.mask_base = mask.base;
  st.slot = 0;
  st.count = kPoolRows;
}

}  // namespace

PyObject* step_pooled(PyObject* stepper_obj, PyObject* action) {
  static PyObject* mask_key = PyUnicode_InternFromString("action_mask");  // never released
  if (mask_key == nullptr) throw nb::python_error();
  Stepper& st = *nb::inst_ptr<Stepper>(stepper_obj);
  PyBatch& pb = *nb::inst_ptr<PyBatch>(st.batch.ptr());
  gym::Batch& batch = get(pb);
  const std::int64_t a = to_action(action);
  if (st.slot >= st.count) refill(st, batch);
  {
    Busy busy(pb);
    batch.step(&a);
  }
  const std::size_t per = batch.obs_per_env();
  std::memcpy(st.obs_base + st.slot * per, batch.observations(), per);
  std::memcpy(st.mask_base + st.slot * 4, batch.masks(), 4 * sizeof(bool));
  PyObject* obs = PyTuple_GET_ITEM(st.obs_rows.ptr(), st.slot);
  PyObject* mask = PyTuple_GET_ITEM(st.mask_rows.ptr(), st.slot);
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

void init_stepper(nb::module_& m) {
  nb::class_<Stepper>(m, "Stepper", "The single environment's step, with its array pools.")
      .def(
          "__init__",
          [](Stepper* self, nb::handle_t<PyBatch> batch) {
            // A Batch made by __new__ alone has no PyBatch yet: refused before it is looked at.
            if (!nb::inst_ready(batch)) {
              throw std::runtime_error("the environment state is not initialised");
            }
            if (get(*nb::inst_ptr<PyBatch>(batch)).num_envs() != 1) {
              throw nb::value_error("a Stepper steps a batch of one");
            }
            new (self) Stepper();
            self->batch = nb::borrow(batch);
          },
          "batch"_a);
}

}  // namespace korvane::gym_binding
