// Batch's __getstate__ and __setstate__.
#include "src/gym_binding/pickle.h"

#include <memory>
#include <string>

#include "src/gym_binding/batch_holder.h"

namespace nb = nanobind;

namespace korvane::gym_binding {

// Adds pickling to the class that init_batch() registered. Saving turns the batch into one byte
// string and loading rebuilds it from such a string, with the checks made before the object is
// constructed.
void init_pickle(nb::module_&) {
  batch_class()
      .def("__getstate__",
           [](PyBatch& b) {
             const std::string s = get(b).save();
             // The explicit size keeps zero bytes inside the state, where a C string would end.
             return nb::bytes(s.data(), s.size());
           })
      .def(
          "__setstate__",
          [](PyBatch* self, nb::handle state) {
            if (!PyBytes_Check(state.ptr())) {
              throw nb::type_error(("the saved environment state must be bytes, not " +
                                    std::string(Py_TYPE(state.ptr())->tp_name))
                                       .c_str());
            }
            const nb::bytes saved = nb::borrow<nb::bytes>(state);
            std::unique_ptr<gym::Batch> batch;
            const std::string error =
                gym::Batch::load(std::string(saved.c_str(), saved.size()), batch);
            if (!error.empty()) throw nb::value_error(error.c_str());
            // Unpickling skips __init__, so the PyBatch is constructed here, in memory that Python
            // has already allocated.
            new (self) PyBatch(std::move(batch));
          },
          nb::arg().none());
}

}  // namespace korvane::gym_binding
