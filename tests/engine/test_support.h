// Helpers shared by the engine tests.
#ifndef KORVANE_TESTS_ENGINE_TEST_SUPPORT_H_
#define KORVANE_TESTS_ENGINE_TEST_SUPPORT_H_

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>

#include "src/engine/fault.h"
#include "src/engine/game.h"

namespace korvane::engine::testing {

// Runs `body`, which must raise a Fault, and returns the fault's text ("<no fault>" and a test
// failure if it returns normally).
template <typename Body>
std::string fault_text(Body&& body) {
  try {
    std::forward<Body>(body)();
  } catch (const Fault& fault) {
    return fault.text();
  }
  ADD_FAILURE() << "expected a Fault";
  return "<no fault>";
}

// A game of side `mode` whose board is the solved layout and whose log is empty.
inline PuzzleCore solved_game(std::uint64_t mode) {
  PuzzleCore game = new_game(mode);
  game.board = game.goal;
  game.cmds.clear();
  return game;
}

}  // namespace korvane::engine::testing

#endif  // KORVANE_TESTS_ENGINE_TEST_SUPPORT_H_
