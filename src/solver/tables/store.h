// The one store of table sets, for every side: sets in memory (loaded once, shared read-only by
// every search), their files in the cache directory, the builds of missing sets. Searches do not
// come here: the front door (solve.cpp) asks for their sets and hands them over; the floors that
// build tables only describe them (table_set.h).
//
// Files: <directory>/korvane-<rows>x<cols>-<heuristic>[-<split>].tbl in the file.h format, kind
// "<rows>x<cols> <heuristic>[ <split>]", 8-bit entries: korvane-4x4-pdb_78.tbl ("4x4 pdb_78"),
// korvane-5x5-pdb_5x5-55554.tbl ("5x5 pdb_5x5 55554"), korvane-3x4-pdb-56.tbl ("3x4 pdb 56").
//
// Contract:
// - The directory travels with each call; "" is the one named last (the working directory when
//   none was). Naming another keeps the sets in memory (they serve every directory) and forgets
//   which files failed to load.
// - find(): the set from memory, else from its sound file (a file that failed is not read again
//   until prepare() or another directory), else as spec.first_use says: built now (once, however
//   many threads ask; `stop` ends a build this call started; a file written then replaces
//   nothing but a regular file), or nullptr with `why` telling why the file did not serve
//   ("no such file", "checksum mismatch", "a named pipe, not a table file", ...).
// - find_without_waiting(): the same without building, and nullptr at once while another
//   thread loads, builds or prepares the set.
// - A file that is there but does not serve is reported on stderr, once, in one shape for every
//   side: "korvane_solver: PATH: WHY; building it again" (prepare(), and a search that writes
//   the set), "...; building it in memory" (a search that does not), "...; not used" (a set
//   only prepare() builds, or a call that does not build). A missing file is not reported.
// - prepare(): loads the file if sound, else builds the set (with the progress line of
//   progress.h when `progress`: on stderr when it is a terminal) and writes the file; a bad
//   file is reported and replaced. Returns the file's path. Throws Stopped when `cancel` is set,
//   FileError when the file cannot be written (its directory and its place checked before
//   building: check_writable() in file.h), std::runtime_error when the system reports less
//   memory than the build needs.
// All functions are thread-safe. A child of fork() finds the sets its parent held, and builds
// or loads itself any set a thread of the parent was building or loading at the fork.
// KORVANE_SOLVER_HOLD_BUILD=<path> makes every build create that file as it starts and wait,
// answering its stop, until the file is removed: tests act on a build in progress with it.
#ifndef KORVANE_SOLVER_TABLES_STORE_H_
#define KORVANE_SOLVER_TABLES_STORE_H_

#include <atomic>
#include <memory>
#include <string>

#include "src/solver/stop_control.h"
#include "src/solver/tables/table_set.h"

namespace korvane::solver::tables {

std::string file_path(const SetSpec& spec, const std::string& directory);

std::shared_ptr<const TableSet> find(const SetSpec& spec, const std::string& directory,
                                     const StopControl& stop, std::string& why);
std::shared_ptr<const TableSet> find_without_waiting(const SetSpec& spec,
                                                     const std::string& directory);

std::string prepare(const SetSpec& spec, const std::string& directory,
                    const std::atomic<bool>* cancel, bool progress);

// Whether the set is in memory.
bool in_memory(const SetSpec& spec);

// Drops every set held in memory and forgets the files that failed (tests exercise the load and
// build paths with it).
void forget();

}  // namespace korvane::solver::tables

#endif  // KORVANE_SOLVER_TABLES_STORE_H_
