// korvane_gym._native: the environment kernels (src/gym) behind korvane_gym, one concept a file
// pair. A Batch holds any number of environments and the numpy buffers a step writes; the single
// environment is a batch of one with a lean step (Stepper) that returns what Gymnasium's step
// returns.
#include <nanobind/nanobind.h>

#include "src/gym_binding/batch_holder.h"
#include "src/gym_binding/checks.h"
#include "src/gym_binding/errors.h"
#include "src/gym_binding/fast_step.h"
#include "src/gym_binding/pickle.h"
#include "src/gym_binding/random_boards.h"
#include "src/gym_binding/stepper.h"
#include "src/gym_binding/views.h"

NB_MODULE(_native, m) {
  namespace gb = korvane::gym_binding;
  m.doc() = "Native environment kernels for korvane_gym";
  gb::init_errors(m);
  gb::init_batch(m);  // first: the next two add methods to Batch
  gb::init_views(m);
  gb::init_pickle(m);
  gb::init_stepper(m);
  gb::init_fast_step(m);
  gb::init_checks(m);
  gb::init_random_boards(m);
}
