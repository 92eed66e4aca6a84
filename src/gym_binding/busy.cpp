// The busy guard of a batch: one caller at a time.
#include "src/gym_binding/busy.h"

#include <stdexcept>

namespace korvane::gym_binding {

Busy::Busy(PyBatch& b) : b_(b) {
  if (b_.busy.exchange(true)) {
    throw std::runtime_error("the environment is being stepped by another thread");
  }
}

Busy::~Busy() {
  b_.busy.store(false);
}

}  // namespace korvane::gym_binding
