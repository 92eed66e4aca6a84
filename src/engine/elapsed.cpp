// The elapsed-time text "h:m:s".
#include "src/engine/elapsed.h"

#include "src/engine/decimal.h"

namespace korvane::engine {

std::string format_elapsed(Millis elapsed) {
  std::string text;
  append_decimal(text, elapsed / 3'600'000);
  text += ':';
  append_decimal(text, elapsed % 3'600'000 / 60'000);
  text += ':';
  append_decimal(text, elapsed % 60'000 / 1'000);
  return text;
}

std::string duration(const PuzzleCore& game) {
  Millis now = unix_millis();
  // A clock set back before the game's start reads as no time elapsed.
  return format_elapsed(now >= game.start_ms ? now - game.start_ms : 0);
}

}  // namespace korvane::engine
