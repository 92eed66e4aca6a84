// The guard held across a call into a batch that may release the GIL: a second thread that calls
// into the same batch meanwhile is refused with RuntimeError, never let in.
#ifndef KORVANE_GYM_BINDING_BUSY_H_
#define KORVANE_GYM_BINDING_BUSY_H_

#include "src/gym_binding/batch_holder.h"

namespace korvane::gym_binding {

class Busy {
 public:
  // Throws RuntimeError "the environment is being stepped by another thread" if held already.
  explicit Busy(PyBatch& b);
  ~Busy();
  Busy(const Busy&) = delete;
  Busy& operator=(const Busy&) = delete;

 private:
  PyBatch& b_;
};

}  // namespace korvane::gym_binding

#endif  // KORVANE_GYM_BINDING_BUSY_H_
