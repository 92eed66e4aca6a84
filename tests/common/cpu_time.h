// The CPU time this process has used, for the tests that bound how long a computation ran: a
// loaded machine stretches wall-clock time, not this. Counts every thread of the process.
#ifndef KORVANE_TESTS_COMMON_CPU_TIME_H_
#define KORVANE_TESTS_COMMON_CPU_TIME_H_

#include <ctime>

namespace korvane::testing {

inline double cpu_seconds() {
  return static_cast<double>(std::clock()) / CLOCKS_PER_SEC;
}

}  // namespace korvane::testing

#endif  // KORVANE_TESTS_COMMON_CPU_TIME_H_
