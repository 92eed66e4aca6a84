// Prints the engine's upper-case mapping of every code point that does not map to itself, as
// "CP: UP UP" in hex, for the table check to compare with Python's str.upper().
#include <cstdio>

#include "src/engine/upper.h"

int main() {
  for (char32_t cp = 0; cp <= 0x10FFFF; ++cp) {
    if (cp >= 0xD800 && cp <= 0xDFFF) continue;
    const korvane::engine::UpperCase upper = korvane::engine::to_upper(cp);
    if (upper.size == 1 && upper.cps[0] == cp) continue;
    std::printf("%04X:", static_cast<unsigned>(cp));
    for (std::size_t i = 0; i < upper.size; ++i) {
      std::printf(" %04X", static_cast<unsigned>(upper.cps[i]));
    }
    std::printf("\n");
  }
  return 0;
}
