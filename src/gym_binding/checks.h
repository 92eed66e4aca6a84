// The checks of what Python passes to korvane_gym._native, each refusing with the exception and
// text the package shows (ValueError, TypeError, IndexError), and the module's check functions
// (default_max_steps, board_error).
#ifndef KORVANE_GYM_BINDING_CHECKS_H_
#define KORVANE_GYM_BINDING_CHECKS_H_

#include <nanobind/nanobind.h>
#include <nanobind/ndarray.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "src/gym/batch.h"
#include "src/solver/board.h"

namespace korvane::gym_binding {

using BoardValues = nanobind::ndarray<const std::int64_t, nanobind::ndim<1>, nanobind::c_contig,
                                      nanobind::device::cpu>;

// The constructor's options as a Config, checked by gym::make_config (ValueError with its text);
// `num_envs` any Python int, so that one too large for 64 bits is refused in the same words.
gym::Config batch_config(std::int64_t side, nanobind::handle num_envs, std::int64_t reward,
                         std::int64_t obs, std::int64_t max_steps, std::int64_t scramble,
                         bool autoreset);

// A Python int as int64 in `out`: 0 when it fits, 1 when it is above the range, -1 below (no
// Python error is left set then). Borrows `value`.
int to_int64(nanobind::handle value, std::int64_t& out);

// `env` as an index into the batch; IndexError when out of range.
std::size_t env_index(const gym::Batch& batch, std::int64_t env);

// The action of a single environment: a Python int or anything with __index__ (numpy ints),
// 0 to 3. Borrows `action`.
std::int64_t to_action(PyObject* action);

// "" or the first fault of a board given as side*side values in row order; `board` holds it
// when "".
std::string board_error(std::int64_t side, BoardValues values, solver::Board& board);

// Registers the limits (MIN_SIDE, MAX_SIDE, MAX_SCRAMBLE, MAX_EPISODE_STEPS), default_max_steps
// and board_error.
void init_checks(nanobind::module_& m);

}  // namespace korvane::gym_binding

#endif  // KORVANE_GYM_BINDING_CHECKS_H_
