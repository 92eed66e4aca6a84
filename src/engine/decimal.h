// Decimal text of unsigned 128-bit numbers.
#ifndef KORVANE_ENGINE_DECIMAL_H_
#define KORVANE_ENGINE_DECIMAL_H_

#include <string>

#include "src/engine/uint128.h"

namespace korvane::engine {

// Plain decimal digits of `value`: no sign, no leading zeros ("0" for zero).
std::string format_decimal(UInt128 value);

// Appends the digits of format_decimal(value) to `out`.
void append_decimal(std::string& out, UInt128 value);

}  // namespace korvane::engine

#endif  // KORVANE_ENGINE_DECIMAL_H_
