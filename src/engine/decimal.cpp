// Decimal text of unsigned 128-bit numbers, written digit by digit (no library formats them).
#include "src/engine/decimal.h"

namespace korvane::engine {

void append_decimal(std::string& out, UInt128 value) {
  char digits[40];  // 2^128 has 39 decimal digits
  std::size_t start = sizeof digits;
  do {
    digits[--start] = static_cast<char>('0' + static_cast<int>(value % 10));
    value /= 10;
  } while (value != 0);
  out.append(digits + start, sizeof digits - start);
}

std::string format_decimal(UInt128 value) {
  std::string out;
  append_decimal(out, value);
  return out;
}

}  // namespace korvane::engine
