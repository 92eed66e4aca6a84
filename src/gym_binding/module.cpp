// korvane_gym._native: the environment kernels behind korvane_gym.
#include <nanobind/nanobind.h>

NB_MODULE(_native, m) {
  m.doc() = "Native environment kernels for korvane_gym";
}
