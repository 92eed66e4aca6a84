// The last-defence stop of the call guard.
#include "src/binding/guard.h"

#include <cstdlib>
#include <string_view>

#include "src/engine/stderr.h"

namespace korvane::binding::detail {
namespace {

constexpr std::string_view kLastDefenceText =
    "an uncaught internal fault reached the boundary to the Python interpreter";
constexpr std::string_view kAbortLine =
    "korvane: a fault arose where it cannot propagate; aborting the process\n";

}  // namespace

void last_defence_stop() noexcept {
  try {
    engine::raise_fault(kLastDefenceText);
  } catch (const engine::Fault&) {
    // The report is written; the Fault itself has nowhere to go.
  }
  engine::write_stderr(kAbortLine);
  std::abort();
}

}  // namespace korvane::binding::detail
