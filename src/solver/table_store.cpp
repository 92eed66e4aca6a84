/*
 * Serves the 4x4 pattern sets process-wide: a request takes the set in memory, else loads its
 * file, else builds it, except pdb_78, which only prepare() builds. The slot's build mutex is
 * taken first and held across the slow load or build; the store mutex is taken inside it just to
 * read or change shared fields, so finding a set in memory does not wait for a build. prepare()
 * also writes the file, while a set built for a search stays in memory only.
 */
#include "src/solver/table_store.h"

#include <array>
#include <mutex>
#include <span>
#include <stdexcept>
#include <string>
#include <thread>

#include "src/common/system.h"
#include "src/solver/distance_table.h"
#include "src/solver/general_pdb.h"
#include "src/solver/general_search.h"
#include "src/solver/progress_bar.h"
#include "src/solver/table_file.h"

namespace korvane::solver {
namespace {

constexpr std::uint64_t kBuild78Bytes = 2'300'000'000ULL;

// The result indexes the Store arrays; -1 marks a heuristic without a 4x4 set, so callers test for
// it before indexing.
int slot_of(Heuristic h) {
  switch (h) {
    case Heuristic::pdb_555:
      return 0;
    case Heuristic::pdb_663:
      return 1;
    case Heuristic::pdb_78:
      return 2;
    default:
      return -1;
  }
}

struct Store {
  std::mutex mutex;  // guards everything below but the build mutexes
  std::string directory;
  std::array<std::shared_ptr<const PatternSet>, 3> sets;
  std::array<std::string, 3> failed;  // a path that did not load, not tried again
  // Meaningful only while the matching `failed` entry is set: clearing that entry leaves the old
  // reason here.
  std::array<std::string, 3> failed_why;
  std::array<std::mutex, 3> build;  // one load or build of a set at a time
};

Store& store() {
  static Store s;
  return s;
}

TableHeader header_of(Heuristic h) {
  return {"4x4 " + std::string(heuristic_name(h)), 4, pattern_set_entries(h), 8};
}

// An empty directory gives "./korvane-4x4-...", and "cache" gives "cache/korvane-4x4-...".
std::string path_in(const std::string& dir, Heuristic h) {
  std::string path = dir.empty() ? "." : dir;
  if (path.back() != '/') path += '/';
  return path + "korvane-4x4-" + std::string(heuristic_name(h)) + ".tbl";
}

// The returned pointer shares ownership, so a search keeps its set even if forget_tables() drops
// the store's reference.
std::shared_ptr<const PatternSet> in_memory(int slot) {
  Store& s = store();
  std::lock_guard<std::mutex> lock(s.mutex);
  return s.sets[slot];
}

std::shared_ptr<const PatternSet> publish(int slot, PatternSet set) {
  // Done before locking, so readers wait only for the pointer assignment.
  auto shared = std::make_shared<const PatternSet>(std::move(set));
  Store& s = store();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.sets[slot] = shared;
  return shared;
}

// The set from its file, or nullptr with `why` filled.
std::shared_ptr<const PatternSet> load(Heuristic h, const std::string& path, std::string& why) {
  std::vector<std::uint8_t> payload;
  why = read_table_file(path, header_of(h), payload);
  if (!why.empty()) return nullptr;
  return publish(slot_of(h), make_pattern_set(h, std::move(payload)));
}

unsigned build_threads() {
  const unsigned n = std::thread::hardware_concurrency();
  // The standard library may report 0 when the count is unknown.
  return n == 0 ? 1 : n;
}

PatternSet build(Heuristic h, const StopControl& stop, bool progress) {
  if (h == Heuristic::pdb_78) {
    const std::uint64_t free = common::available_memory();
    // A reading of 0 skips the check instead of refusing the build. The message shifts by 20 bits,
    // so 1073741824 bytes read as 1024 MB.
    if (free != 0 && free < kBuild78Bytes) {
      throw std::runtime_error("building the pdb_78 tables needs about 2.3 GB of memory, " +
                               std::to_string(free >> 20) + " MB are available");
    }
  }
  ProgressBar bar("korvane_solver: building " + std::string(heuristic_name(h)) + " tables",
                  progress);
  BuildSettings settings;
  settings.threads = build_threads();
  settings.stop = stop;
  settings.progress = [&bar](double share) { bar.update(share); };
  PatternSet set = build_pattern_set(h, settings);
  bar.update(1.0);
  bar.finish();
  return set;
}

void write(Heuristic h, const std::string& path, const PatternSet& set) {
  const std::span<const std::uint8_t> part(set.storage);
  write_table_file(path, header_of(h), std::span<const std::span<const std::uint8_t>>(&part, 1));
}

}  // namespace

void set_cache_directory(std::string dir) {
  Store& s = store();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.directory = std::move(dir);
  // Forgotten failures let the next request try the files again; the 4x4 sets in memory stay and
  // keep serving.
  for (std::string& f : s.failed) f.clear();
  general::forget_pattern_sets();
}

std::string cache_directory() {
  Store& s = store();
  std::lock_guard<std::mutex> lock(s.mutex);
  return s.directory;
}

std::string table_path(Heuristic tables) {
  return path_in(cache_directory(), tables);
}

std::string prepare(Heuristic tables, const std::atomic<bool>* cancel, bool progress) {
  if (tables == Heuristic::automatic) tables = Heuristic::pdb_78;
  if (tables == Heuristic::pdb_5x5) return prepare_general_tables(5, cancel, progress);
  if (tables == Heuristic::distance_table) {
    distance_table(2);
    distance_table(3);
    return "";
  }
  const int slot = slot_of(tables);
  if (slot < 0) return "";
  Store& s = store();
  std::lock_guard<std::mutex> building(s.build[slot]);
  const std::string path = table_path(tables);
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    // Lets later searches try this path again, since the file may be replaced below.
    s.failed[slot].clear();
  }
  std::vector<std::uint8_t> payload;
  const std::string why = read_table_file(path, header_of(tables), payload);
  if (why.empty()) {
    // The file is read even when the set is in memory, to learn whether it must be written; the
    // payload is then dropped and the existing set kept.
    if (!in_memory(slot)) publish(slot, make_pattern_set(tables, std::move(payload)));
    return path;
  }
  payload = {};
  if (why != "no such file") common::report(path + ": " + why + "; building it again");
  std::shared_ptr<const PatternSet> set = in_memory(slot);
  // A set in memory is written without a rebuild. A new one is published before the write, so it
  // still serves searches if writing throws.
  if (!set) set = publish(slot, build(tables, StopControl(cancel, 0), progress));
  write(tables, path, *set);
  return path;
}

bool tables_ready(Heuristic tables) {
  if (tables == Heuristic::automatic) tables = Heuristic::pdb_78;
  if (tables == Heuristic::pdb_5x5) return general_tables_ready(5);
  const int slot = slot_of(tables);
  if (slot < 0) return true;
  return in_memory(slot) != nullptr;
}

namespace {

// pattern_tables() with the set's build mutex held.
std::shared_ptr<const PatternSet> find_or_build(Heuristic tables, int slot,
                                                const StopControl& stop) {
  Store& s = store();
  // Checked again because another thread may have published the set while this one waited for the
  // build mutex.
  if (auto set = in_memory(slot)) return set;
  const std::string path = table_path(tables);
  std::string failed, why;
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    failed = s.failed[slot];
    why = s.failed_why[slot];
  }
  // A path that failed before is skipped and its stored reason reused; after a directory change
  // the path differs, so the new file is tried.
  if (failed != path) {
    if (auto set = load(tables, path, why)) return set;
    // A missing file is not remembered, so one that appears later is picked up by the next
    // request.
    if (why != "no such file") {
      std::lock_guard<std::mutex> lock(s.mutex);
      s.failed[slot] = path;
      s.failed_why[slot] = why;
    }
  }
  if (tables == Heuristic::pdb_78) {
    throw Unsupported("heuristic pdb_78 needs its tables (" + path + ": " + why +
                      "): call korvane_solver.prepare() first");
  }
  return publish(slot, build(tables, stop, false));
}

}  // namespace

std::shared_ptr<const PatternSet> pattern_tables(Heuristic tables, const StopControl& stop) {
  const int slot = slot_of(tables);
  if (slot < 0) throw std::invalid_argument("not a 4x4 pattern set");
  if (auto set = in_memory(slot)) return set;
  std::lock_guard<std::mutex> building(store().build[slot]);
  return find_or_build(tables, slot, stop);
}

Heuristic strongest_4x4() {
  const int slot = slot_of(Heuristic::pdb_78);
  if (in_memory(slot)) return Heuristic::pdb_78;
  // While pdb_78 is being prepared elsewhere the defaults serve; nobody waits minutes here.
  std::unique_lock<std::mutex> building(store().build[slot], std::try_to_lock);
  if (!building.owns_lock()) return Heuristic::pdb_663;
  try {
    // This can load the file but not start a build, because pdb_78 throws Unsupported first. Other
    // exceptions pass through to the caller.
    find_or_build(Heuristic::pdb_78, slot, StopControl());
    return Heuristic::pdb_78;
  } catch (const Unsupported&) {
    return Heuristic::pdb_663;
  }
}

void forget_tables() {
  Store& s = store();
  std::lock_guard<std::mutex> lock(s.mutex);
  // Memory is freed once the last search holding a set releases it.
  for (auto& set : s.sets) set.reset();
  for (std::string& f : s.failed) f.clear();
  general::forget_pattern_sets();
}

}  // namespace korvane::solver
