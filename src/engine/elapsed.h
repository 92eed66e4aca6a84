// The game's elapsed wall-clock time as "h:m:s".
#ifndef KORVANE_ENGINE_ELAPSED_H_
#define KORVANE_ENGINE_ELAPSED_H_

#include <string>

#include "src/engine/clock.h"
#include "src/engine/game.h"

namespace korvane::engine {

// "hours:minutes:seconds" of `elapsed` milliseconds, plain decimal, leftover milliseconds
// dropped; hours do not wrap.
std::string format_elapsed(Millis elapsed);

// The text of the time since game.start_ms. A clock set back before start_ms gives "0:0:0"
// (the elapsed time saturates at zero). Faults like unix_millis for a clock before 1970.
std::string duration(const PuzzleCore& game);

}  // namespace korvane::engine

#endif  // KORVANE_ENGINE_ELAPSED_H_
