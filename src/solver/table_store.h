// Where the 4x4 pattern tables live: built in memory at first use (pdb_555, pdb_663), or read
// from / written to files in a cache directory (every set; pdb_78 only ever from its file).
//
// Files: <cache directory>/korvane-4x4-<name>.tbl in the table_file.h format (kind "4x4
// <name>", side 4, 8-bit entries). pdb_78: 576,576,000 bytes (the 8-tile table, 518,918,400
// entries, then the 7-tile one); pdb_663: 11,534,880; pdb_555: 1,572,480. Building pdb_78
// takes about 2.2 GB of memory for a minute or two on every core; it is refused up front when
// the system reports less memory available.
//
// Contract:
// - set_cache_directory() / cache_directory(): the binding resolves the directory and passes
//   it in; it is created when a file is written. Changing it keeps tables already in memory.
// - prepare(): loads the set's file if present and valid, else builds the set (all cores,
//   progress bar on stderr when `progress`) and writes the file; a bad file is reported on
//   stderr and replaced. Returns the file's path. Throws Stopped when `cancel` is set,
//   std::runtime_error when the file cannot be written. automatic prepares pdb_78; pdb_5x5
//   is handed to prepare_general_tables (general_search.h); heuristics without tables return
//   "" (distance_table builds the small tables).
// - tables_ready(): whether the set is in memory (automatic: pdb_78; pdb_5x5: the 5x5 tables;
//   heuristics without tables: true).
// - pattern_tables(): the set for a search. pdb_555 / pdb_663 come from memory, else their
//   file, else are built in memory (once, however many threads ask; `stop` can end the wait
//   for a build this call started). pdb_78 comes from memory or its file, else Unsupported
//   ("... call korvane_solver.prepare() first").
// - strongest_4x4(): pdb_78 when in memory or its file is valid (loaded then), else pdb_663.
//   A file that failed to load is not tried again until prepare() or a new directory.
// All functions are thread-safe; sets are read-only once published.
#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "src/solver/options.h"
#include "src/solver/pattern_db.h"
#include "src/solver/stop_control.h"

namespace korvane::solver {

void set_cache_directory(std::string dir);
std::string cache_directory();
std::string prepare(Heuristic tables, const std::atomic<bool>* cancel, bool progress);
bool tables_ready(Heuristic tables);

// The path of a 4x4 set's file in the current cache directory.
std::string table_path(Heuristic tables);
std::shared_ptr<const PatternSet> pattern_tables(Heuristic tables, const StopControl& stop);
Heuristic strongest_4x4();

// Drops the sets held in memory, the large-side search's too (tests exercise the load and
// build paths with it).
void forget_tables();

}  // namespace korvane::solver
