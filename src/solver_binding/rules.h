// The rules on option values (src/solver/options.h) from Python: korvane_solver's API and its
// command line call check_weight, check_time_limit, check_seconds and check_count rather than
// write a rule again, and the entries here read their own counts with to_count.
//
// Contract: called with the GIL held. A number is read as Python reads it (a real through
// __float__, an int exactly), and one past every double is an infinity of its sign. A refused
// value is a ValueError with the rule's text, which ends with ", not " and the value as shown:
// the caller's text, or the value's repr when it gives None.
#ifndef KORVANE_SOLVER_BINDING_RULES_H_
#define KORVANE_SOLVER_BINDING_RULES_H_

#include <nanobind/nanobind.h>

#include <cstddef>
#include <string_view>

namespace korvane::solver_binding {

// A count the caller passed (threads, chunk): an int, refused by count_error's rule; its repr
// is shown.
std::size_t to_count(nanobind::handle value, std::string_view subject);

void init_rules(nanobind::module_& m);

}  // namespace korvane::solver_binding

#endif  // KORVANE_SOLVER_BINDING_RULES_H_
