// The single environment's stepper and its array pools.
#include "src/gym_binding/stepper.h"

#include <cstring>

#include "src/gym_binding/batch_holder.h"
#include "src/gym_binding/busy.h"
#include "src/gym_binding/checks.h"

namespace nb = nanobind;
using namespace nb::literals;

namespace korvane::gym_binding {
namespace {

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

void refill(Stepper& st, gym::Batch& batch) {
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

void init_stepper(nb::module_& m) {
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
}

}  // namespace korvane::gym_binding
