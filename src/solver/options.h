// The solver's vocabulary, shared by every search and by the front door (solve.h): the
// heuristics and the one table that says which shapes each serves, the options of a search with
// the rules their values obey, the result of a search, the ways a search ends without one
// (Stopped, Unsupported, MemoryRefused), and the error of a table file that cannot be written
// (FileError).
//
// Contract: the texts here are the ones users see (the bindings raise them as they are); each
// rule on an option's value is written once, in this file pair. Nothing here allocates but the
// texts it returns.
#ifndef KORVANE_SOLVER_OPTIONS_H_
#define KORVANE_SOLVER_OPTIONS_H_

#include <atomic>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <new>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include "src/common/shape.h"
#include "src/solver/board.h"

namespace korvane::solver {

enum class Heuristic : std::uint8_t {
  automatic,  // the strongest available for the shape and goal (tables from the cache if prepared)
  manhattan,
  linear_conflict,  // admissible: removes the fewest tiles from each line
  pdb_555,          // additive disjoint pattern databases, 4x4
  pdb_663,
  pdb_78,          // the strongest: 7-8 with the reflected lookup; file in the cache
  pdb_5x5,         // 5x5 pattern tables
  distance_table,  // 2x2 and 3x3: the exact distance of every position, built at first use
  pdb,             // the pattern tables of the board's shape (large/pattern_set.h)
};

// What the solver knows of a heuristic: its name as the Python API spells it, the boards it
// serves, and whether it reads pattern tables (built at first use or loaded from the cache). A
// heuristic of sides 1 to SIZE_MAX serves every shape and every goal; another serves the squares
// of its sides with the standard goal, and the goals that reduce onto it (goal.h: the blank in a
// corner).
struct HeuristicInfo {
  Heuristic heuristic;
  std::string_view name;
  std::size_t min_side, max_side;  // every shape: 1 to SIZE_MAX
  bool tables;
};

// Every heuristic, automatic first, then in the order the API lists their names.
std::span<const HeuristicInfo> heuristics();
const HeuristicInfo& info(Heuristic h);
std::string_view heuristic_name(Heuristic h);
// False when the name is unknown ("automatic" is known).
bool parse_heuristic(std::string_view name, Heuristic& out);
// Whether the heuristic can serve boards of this shape, searched to the standard goal (after the
// goal's reduction) or to another goal.
bool serves(Heuristic h, common::Shape shape, bool standard_goal = true);
// Why it does not: "heuristic pdb_555 is for 4x4 boards", "heuristic distance_table is for boards
// of side 1 to 3", or for a goal it cannot serve on its boards "heuristic pdb_555 is for goals
// with the blank in a corner".
std::string refusal_text(Heuristic h, common::Shape shape, bool standard_goal = true);

// The rules on option values. Each returns "" for a good value, else the user's text, ending
// with ", not " and `shown` (the value as the caller wrote it) when `shown` is not empty.
// `subject` names the option ("weight"; "" for a text that follows the option's name elsewhere,
// as on the command line). A number past every double is passed as an infinity of its sign.
std::string weight_error(double weight, std::string_view shown = "",
                         std::string_view subject = "weight");
std::string time_limit_error(double seconds, std::string_view shown = "",
                             std::string_view subject = "time_limit");
// The command line's form of the time-limit rule: a finite positive number ("must be a positive
// number of seconds"; a limit of none is no --time-limit there).
std::string seconds_error(double seconds, std::string_view shown = "");
// Counts (threads, chunk sizes): 1 to kMostCount. A count past long long's range is passed with
// `overflow` -1 (below) or +1 (above), as Python's PyLong_AsLongLongAndOverflow tells it.
inline constexpr long long kMostCount = LLONG_MAX;
std::string count_error(std::string_view subject, long long count, std::string_view shown = "",
                        int overflow = 0);

// A time limit as the searches use it: 0 for none, which is also what a limit too long to matter
// (infinite, or above a year, past which the clock's arithmetic could overflow) becomes.
double effective_time_limit(double seconds);

struct SearchOptions {
  Heuristic heuristic = Heuristic::automatic;
  double time_limit = 0;                      // seconds; 0: none
  const std::atomic<bool>* cancel = nullptr;  // set by another thread to stop the search
  // 1: optimal. W > 1: bounded-suboptimal, the length is at most W times the optimal one.
  double weight = 1.0;
  // Where pattern-table files are read from and written to; "" is the working directory.
  std::string cache_directory;
  // The board the search ends on, of the board's shape (goal.h); without cells the standard goal.
  Board goal;

  // Throws std::invalid_argument with the rule's text for a weight or time limit out of range.
  void check() const;
};

struct SearchResult {
  std::string moves;        // letters U/D/L/R naming where the blank goes; "" when solved
  std::uint64_t nodes = 0;  // nodes expanded
  double seconds = 0;
  Heuristic heuristic = Heuristic::manhattan;  // the one actually used (never automatic)
  unsigned lower_bound = 0;  // a proven lower bound on the optimal length (h at the start)
};

// Where a solver's letters go, piece by piece; it returns false to stop early.
using LetterSink = std::function<bool(std::string_view)>;

// Thrown when the time limit passes or `cancel` is set.
struct Stopped : std::runtime_error {
  enum class Why { time_limit, cancelled } why;
  Stopped(Why w, const char* text) : std::runtime_error(text), why(w) {}
};
// Thrown for a request this solver cannot serve (a heuristic for another shape or goal, tables
// missing).
struct Unsupported : std::invalid_argument {
  using std::invalid_argument::invalid_argument;
};

// Thrown before a search starts when it would need more memory than the system has available: a
// std::bad_alloc that says how much ("a search of a side-3000 board needs about 2650 MB of
// memory, 1024 MB are available"); the bindings raise MemoryError with its text.
class MemoryRefused : public std::bad_alloc {
 public:
  explicit MemoryRefused(std::string text) : text_(std::move(text)) {}
  const char* what() const noexcept override { return text_.c_str(); }

 private:
  std::string text_;
};

// Thrown when a table file or its directory cannot be written: the system's error number and the
// path it concerns (the bindings raise the OSError of both); what() says it all: "cannot create
// directory /x/korvane: Permission denied".
struct FileError : std::runtime_error {
  FileError(int error_number, std::string file, const std::string& text)
      : std::runtime_error(text), code(error_number), path(std::move(file)) {}
  int code;  // errno
  std::string path;
};

}  // namespace korvane::solver

#endif  // KORVANE_SOLVER_OPTIONS_H_
