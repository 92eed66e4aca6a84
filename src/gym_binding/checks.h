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

#include <vector>

#include "src/common/shape.h"
#include "src/gym/batch.h"
#include "src/gym/start_board.h"

namespace korvane::gym_binding {

using BoardValues = nanobind::ndarray<const std::int64_t, nanobind::ndim<1>, nanobind::c_contig,
                                      nanobind::device::cpu>;

// The constructor's options as a Config, checked by gym::make_config (ValueError with its text);
// `num_envs` any Python int, so that one too large for 64 bits is refused in the same words. An
// empty `goal` is the standard goal.
gym::Config batch_config(std::int64_t rows, std::int64_t cols, nanobind::handle num_envs,
                         std::int64_t reward, std::int64_t obs, std::int64_t max_steps,
                         std::int64_t scramble, bool autoreset, BoardValues goal);

// A Python int as int64 in `out`: 0 when it fits, 1 when it is above the range, -1 below (no
// Python error is left set then). Borrows `value`.
int to_int64(nanobind::handle value, std::int64_t& out);

// `env` as an index into the batch; IndexError when out of range.
std::size_t env_index(const gym::Batch& batch, std::int64_t env);

// The action of a single environment: a Python int or anything with __index__ (numpy ints),
// 0 to 3. Borrows `action`.
std::int64_t to_action(PyObject* action);

// "" or the first fault of a board given as rows*cols values in row order (a value out of range,
// a repeated one, or a board that cannot reach `goal`, empty for the standard one); `cells` holds
// the board when "". On squares with the standard goal the texts are korvane_solver's.
// REQUIRES: a shape in the gym's limits and a checked goal.
std::string board_error(common::Shape shape, gym::Goal goal, BoardValues values,
                        std::vector<std::uint8_t>& cells);

// Registers the limits (MIN_SIDE, MAX_SIDE, MAX_SCRAMBLE, MAX_EPISODE_STEPS),
// default_max_steps, goal_error and board_error.
void init_checks(nanobind::module_& m);

}  // namespace korvane::gym_binding

#endif  // KORVANE_GYM_BINDING_CHECKS_H_
