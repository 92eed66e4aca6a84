// The last-defence stop of the call guard.
#include "src/binding/guard.h"

#include <unistd.h>

#include <cstdlib>
#include <string_view>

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
  std::string_view line = kAbortLine;
  while (!line.empty()) {
    ssize_t written = ::write(2, line.data(), line.size());
    if (written <= 0) break;
    line.remove_prefix(static_cast<std::size_t>(written));
  }
  std::abort();
}

}  // namespace korvane::binding::detail
