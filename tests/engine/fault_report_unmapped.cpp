// A fault raised from a file compiled without the build's source-path mapping: its
// source_location holds the absolute path, which the report must still show relative to the
// project root.
#include <cstdio>
#include <source_location>

#include "src/engine/fault.h"

void fault_from_unmapped_file() {
  const std::source_location where = std::source_location::current();
  std::printf("%s\n%u:%u\n", where.file_name(), static_cast<unsigned>(where.line()),
              static_cast<unsigned>(where.column()));
  std::fflush(stdout);
  try {
    korvane::engine::raise_fault("from an unmapped file", where);
  } catch (const korvane::engine::Fault&) {
  }
}
