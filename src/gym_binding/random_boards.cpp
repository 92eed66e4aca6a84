// Random start boards in bulk, for korvane_gym.datasets.
#include "src/gym_binding/random_boards.h"

#include <nanobind/ndarray.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "src/gym/batch.h"
#include "src/gym/start_board.h"

namespace nb = nanobind;
using namespace nb::literals;

namespace korvane::gym_binding {
namespace {

// Refuse arrays past 4 GiB: a mistake, never a wish.
constexpr std::uint64_t kMaxBufferBytes = std::uint64_t{1} << 32;

nb::ndarray<nb::numpy, std::uint8_t, nb::ndim<2>> random_boards(std::int64_t side,
                                                                std::int64_t count,
                                                                std::uint64_t seed) {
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
}

}  // namespace

void init_random_boards(nb::module_& m) {
  m.def("random_boards", &random_boards, "side"_a, "count"_a, "seed"_a,
        "count boards drawn uniformly from the solvable non-goal boards, count x side*side.");
}

}  // namespace korvane::gym_binding
