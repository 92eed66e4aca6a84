// What the table store (store.h) and the floors that make tables agree on: a set of tables as
// the store holds it (TableSet), how a build runs (BuildControl), and the description of a set
// its maker gives the store (SetSpec): its name, size, the memory its build needs, what a search
// does when it is missing, and how to make it from its file's payload or from scratch.
//
// Contract: a SetSpec describes one set for the whole process (the store keys its slot by the
// set's name); its functions are safe to call from any thread. A TableSet is read-only once made.
#ifndef KORVANE_SOLVER_TABLES_TABLE_SET_H_
#define KORVANE_SOLVER_TABLES_TABLE_SET_H_

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "src/solver/stop_control.h"

namespace korvane::solver::tables {

// How a table build runs: its threads, when it must stop, where its progress goes.
struct BuildControl {
  unsigned threads = 0;  // 0: as many as the machine has
  StopControl stop;
  // Called now and then from one building thread with the share of the work done (0..1).
  std::function<void(double)> progress;

  unsigned thread_count() const {
    return threads != 0 ? threads : std::max(1u, std::thread::hardware_concurrency());
  }
};

// A set of tables as the store holds it; its payload is what its file holds after the header.
class TableSet {
 public:
  virtual ~TableSet() = default;
  virtual std::span<const std::uint8_t> payload() const = 0;
};

// What a search does when the set is neither in memory nor in a sound file.
enum class FirstUse : std::uint8_t {
  build,            // builds it in memory (no file written)
  build_and_write,  // builds it with a progress line and writes its file (a failure is reported)
  never,            // goes without: only prepare() builds it
};

struct SetSpec {
  std::size_t side = 0;       // the board's rows; its columns too when `cols` is 0
  std::size_t cols = 0;       // a rectangle's columns; 0 for a square
  std::string heuristic;      // the heuristic it serves ("pdb_78")
  std::string split;          // "" for a heuristic's only set, else its pattern sizes ("55554")
  std::uint64_t entries = 0;  // one byte each
  FirstUse first_use = FirstUse::build;
  // The memory a build needs (0: unchecked), refused up front when the system reports less:
  // "building <build_what> needs about <build_size> of memory, N MB are available".
  std::uint64_t build_bytes = 0;
  std::string build_what;
  std::string build_size;
  std::function<std::shared_ptr<const TableSet>(std::vector<std::uint8_t> payload)> from_payload;
  std::function<std::shared_ptr<const TableSet>(const BuildControl& control)> build;

  // "pdb_78", "pdb_5x5 55554": the set as texts name it.
  std::string name() const { return split.empty() ? heuristic : heuristic + " " + split; }
};

}  // namespace korvane::solver::tables

#endif  // KORVANE_SOLVER_TABLES_TABLE_SET_H_
