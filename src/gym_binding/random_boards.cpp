// Random start boards in bulk, for korvane_gym.datasets.
#include "src/gym_binding/random_boards.h"

#include <nanobind/ndarray.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "src/gym/batch.h"
#include "src/gym/start_board.h"
#include "src/gym_binding/checks.h"

namespace nb = nanobind;
using namespace nb::literals;

namespace korvane::gym_binding {
namespace {

// Draws many start boards into one new numpy array, a board a row. Shape, goal and count are
// checked first with the GIL held, then the boards are drawn without it, and the array takes over
// the buffer through a capsule. One generator runs through all rows, so for the same seed, shape
// and goal a larger count begins with the same boards as a smaller one.
nb::ndarray<nb::numpy, std::uint8_t, nb::ndim<2>> random_boards(std::int64_t rows,
                                                                std::int64_t cols,
                                                                nb::int_ count_arg,
                                                                std::uint64_t seed,
                                                                BoardValues goal_values) {
  std::string error = gym::shape_error(rows, cols);
  const common::Shape shape{static_cast<std::size_t>(rows), static_cast<std::size_t>(cols)};
  const std::span<const std::int64_t> given(goal_values.data(), goal_values.shape(0));
  if (error.empty() && !given.empty()) error = gym::goal_error(given, shape.cells());
  if (!error.empty()) throw nb::value_error(error.c_str());
  const std::vector<std::uint8_t> goal(given.begin(), given.end());
  const std::size_t n = shape.cells();
  std::int64_t count = -1;
  // The limit is divided by the cells of a board because count * n could overflow; on a 4x4 shape
  // the largest count is kMaxBufferBytes / 16.
  if (to_int64(count_arg, count) != 0 || count < 0 ||
      static_cast<std::uint64_t>(count) > gym::kMaxBufferBytes / n) {
    throw nb::value_error(
        (std::string("count must be 0 to ") + gym::kMaxBufferText + " of boards").c_str());
  }
  const std::size_t c = static_cast<std::size_t>(count);
  // The extra byte keeps the allocation non-empty when count is 0.
  auto* data = new std::uint8_t[c * n + 1];
  // Owns the buffer from here on: it is freed when the last reference to the capsule goes, the
  // returned array's included.
  nb::capsule owner(data, [](void* p) noexcept { delete[] static_cast<std::uint8_t*>(p); });
  {
    // The inner scope ends the release before the array is made, since creating Python objects
    // needs the GIL.
    nb::gil_scoped_release release;
    gym::Rng rng(seed);
    for (std::size_t i = 0; i < c; ++i) {
      gym::draw_uniform(shape, goal, rng, data + i * n);
    }
  }
  return nb::ndarray<nb::numpy, std::uint8_t, nb::ndim<2>>(data, {c, n}, owner);
}

}  // namespace

void init_random_boards(nb::module_& m) {
  m.def("random_boards", &random_boards, "rows"_a, "cols"_a, "count"_a, "seed"_a, "goal"_a,
        "count boards drawn uniformly from the boards that reach the goal (none: the standard "
        "one) other than the goal, count x rows*cols.");
}

}  // namespace korvane::gym_binding
