// The heuristics' table, the rules on option values and their texts.
#include "src/solver/options.h"

#include <cmath>
#include <cstdint>

namespace korvane::solver {
namespace {

// Doubles as a marker: a row running from side 1 to this value accepts rectangles and any goal,
// not just squares.
constexpr std::size_t kEvery = SIZE_MAX;

constexpr HeuristicInfo kHeuristics[] = {
    {Heuristic::automatic, "automatic", 1, kEvery, false},
    {Heuristic::manhattan, "manhattan", 1, kEvery, false},
    {Heuristic::linear_conflict, "linear_conflict", 1, kEvery, false},
    {Heuristic::distance_table, "distance_table", 1, 3, false},
    {Heuristic::pdb_555, "pdb_555", 4, 4, true},
    {Heuristic::pdb_663, "pdb_663", 4, 4, true},
    {Heuristic::pdb_78, "pdb_78", 4, 4, true},
    {Heuristic::pdb_5x5, "pdb_5x5", 5, 5, true},
    // Of the squares, only 5x5 has such tables; rectangles are served by shape.
    {Heuristic::pdb, "pdb", 5, 5, true},
};

// A year: longer limits are as good as none.
constexpr double kLongestLimit = 3.2e7;

std::string with_shown(std::string text, std::string_view shown) {
  if (!shown.empty()) {
    text += ", not ";
    text += shown;
  }
  return text;
}

std::string subject_text(std::string_view subject, std::string_view rule) {
  std::string text(subject);
  if (!text.empty()) text += ' ';
  text += rule;
  return text;
}

}  // namespace

std::span<const HeuristicInfo> heuristics() {
  return kHeuristics;
}

// Scans the table by enumerator, so the rows may stand in any order; a new enumerator without a
// row would silently get the automatic row.
const HeuristicInfo& info(Heuristic h) {
  for (const HeuristicInfo& i : kHeuristics) {
    if (i.heuristic == h) return i;
  }
  return kHeuristics[0];  // unreachable: every enumerator has a row
}

std::string_view heuristic_name(Heuristic h) {
  return info(h).name;
}

// On an unknown name `out` keeps its old value. The match is exact, case included.
bool parse_heuristic(std::string_view name, Heuristic& out) {
  for (const HeuristicInfo& i : kHeuristics) {
    if (i.name == name) {
      out = i.heuristic;
      return true;
    }
  }
  return false;
}

namespace {

bool every_board(const HeuristicInfo& i) {
  return i.min_side == 1 && i.max_side == kEvery;
}

// A bounded row needs a square: distance_table (1 to 3) takes 3x3 but not 2x3, whose rows are in
// range.
bool serves_shape(const HeuristicInfo& i, common::Shape shape) {
  return every_board(i) || (shape.square() && shape.rows >= i.min_side && shape.rows <= i.max_side);
}

}  // namespace

bool serves(Heuristic h, common::Shape shape, bool standard_goal) {
  const HeuristicInfo& i = info(h);
  return serves_shape(i, shape) && (standard_goal || every_board(i));
}

// Meant for a pair that serves() turned down: a row for every shape would fall through to the last
// text and print SIZE_MAX as a side.
std::string refusal_text(Heuristic h, common::Shape shape, bool standard_goal) {
  const HeuristicInfo& i = info(h);
  std::string text = "heuristic " + std::string(i.name) + " is for ";
  // Tested before the sides, since here the shape fits: a 4x4 board refused for its goal must not
  // be told that pdb_555 is for 4x4 boards.
  if (serves_shape(i, shape) && !standard_goal) return text + "goals with the blank in a corner";
  if (i.min_side == i.max_side) {
    const std::string s = std::to_string(i.min_side);
    return text + s + "x" + s + " boards";
  }
  return text + "boards of side " + std::to_string(i.min_side) + " to " +
         std::to_string(i.max_side);
}

std::string weight_error(double weight, std::string_view shown, std::string_view subject) {
  // NaN fails the comparison; infinity passes it and is caught by isfinite.
  if (weight >= 1 && std::isfinite(weight)) return "";
  return with_shown(subject_text(subject, "must be a finite number >= 1"), shown);
}

std::string time_limit_error(double seconds, std::string_view shown, std::string_view subject) {
  // NaN is refused as well, since it compares false; infinity passes and effective_time_limit
  // later turns it into no limit.
  if (seconds > 0) return "";
  return with_shown(subject_text(subject, "must be positive"), shown);
}

std::string seconds_error(double seconds, std::string_view shown) {
  if (time_limit_error(seconds).empty() && std::isfinite(seconds)) return "";
  return with_shown("must be a positive number of seconds", shown);
}

std::string count_error(std::string_view subject, long long count, std::string_view shown,
                        int overflow) {
  // Looked at before `count`, which holds no usable value after an overflow. An overflow below
  // skips both tests and gets the "at least 1" text.
  if (overflow > 0) {
    return with_shown(subject_text(subject, "must be at most " + std::to_string(kMostCount)),
                      shown);
  }
  if (overflow == 0 && count >= 1) return "";
  return with_shown(subject_text(subject, "must be at least 1"), shown);
}

double effective_time_limit(double seconds) {
  // Zero, negative, NaN and infinite values all come out as 0, as does 4e7, which is above the
  // longest limit.
  return seconds > 0 && seconds <= kLongestLimit ? seconds : 0;
}

void SearchOptions::check() const {
  std::string why = weight_error(weight);
  // 0 is "none" here; the bindings refuse a 0 the user wrote with time_limit_error.
  if (why.empty() && time_limit != 0) why = time_limit_error(time_limit);
  if (!why.empty()) throw std::invalid_argument(why);
}

}  // namespace korvane::solver
