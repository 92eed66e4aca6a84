// UInt128: the unsigned 128-bit integer of GCC and clang, for counts and products that can
// overflow 64 bits.
#ifndef KORVANE_ENGINE_UINT128_H_
#define KORVANE_ENGINE_UINT128_H_

namespace korvane::engine {

// A GNU extension; __extension__ keeps -Wpedantic quiet.
__extension__ typedef unsigned __int128 UInt128;

}  // namespace korvane::engine

#endif  // KORVANE_ENGINE_UINT128_H_
