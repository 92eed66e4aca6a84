// The one store of table sets: one slot a set, one file naming, one memory check for builds.
#include "src/solver/tables/store.h"

#include <chrono>
#include <cstdlib>
#include <list>
#include <memory>
#include <mutex>
#include <span>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include "src/common/system.h"
#include "src/solver/progress.h"
#include "src/solver/tables/file.h"

namespace korvane::solver::tables {
namespace {

struct Slot {
  std::string kind;  // the set's file kind, which names it uniquely
  std::shared_ptr<const TableSet> set;
  std::string failed;  // the path of a file that did not load, not read again
  std::string failed_why;
  std::mutex build;  // one load, build or prepare of the set at a time
};

void lock_for_fork();
void unlock_after_fork();
void reset_in_child();

struct Store {
  Store() { pthread_atfork(lock_for_fork, unlock_after_fork, reset_in_child); }

  std::mutex mutex;  // guards everything below but the slots' build mutexes
  std::string directory;
  std::list<Slot> slots;  // a list: slots stay where they are while others are added
};

// Made as the library loads, not at first use: a fork handler never meets it half made.
Store the_store;

Store& store() {
  return the_store;
}

// fork() while other threads use the store: its lock is held across the fork, so the child's
// copy of the slots is whole. A slot's build lock may be held for minutes by a builder, which
// does not exist in the child: there the build locks start anew (their storage reused, never
// unlocked or destroyed) and a set that was being built is simply missing, so the child loads or
// builds it itself when it first needs it.
void lock_for_fork() {
  the_store.mutex.lock();
}

void unlock_after_fork() {
  the_store.mutex.unlock();
}

void reset_in_child() {
  for (Slot& slot : the_store.slots) std::construct_at(&slot.build);
  the_store.mutex.unlock();  // this thread took it before the fork
}

std::string side_name(const SetSpec& spec) {
  return std::to_string(spec.side) + "x" + std::to_string(spec.cols != 0 ? spec.cols : spec.side);
}

Header header_of(const SetSpec& spec) {
  // A square's header holds its side; a rectangle's its rows and columns (file.h).
  const std::uint64_t shape = spec.cols == 0 ? spec.side : spec.side << 32 | spec.cols;
  return {side_name(spec) + " " + spec.name(), shape, spec.entries, 8};
}

// The request's directory made the store's, and the store's ("" when none was ever named).
std::string use(const std::string& directory) {
  Store& s = store();
  std::lock_guard<std::mutex> lock(s.mutex);
  if (!directory.empty() && directory != s.directory) {
    s.directory = directory;
    for (Slot& slot : s.slots) slot.failed.clear();
  }
  return s.directory;
}

Slot& slot_of(const SetSpec& spec) {
  const std::string kind = header_of(spec).kind;
  Store& s = store();
  std::lock_guard<std::mutex> lock(s.mutex);
  for (Slot& slot : s.slots) {
    if (slot.kind == kind) return slot;
  }
  s.slots.emplace_back();
  s.slots.back().kind = kind;
  return s.slots.back();
}

std::shared_ptr<const TableSet> held(Slot& slot) {
  std::lock_guard<std::mutex> lock(store().mutex);
  return slot.set;
}

std::shared_ptr<const TableSet> publish(Slot& slot, std::shared_ptr<const TableSet> set) {
  std::lock_guard<std::mutex> lock(store().mutex);
  slot.set = set;
  return set;
}

std::string path_in(const SetSpec& spec, const std::string& directory) {
  std::string path = directory.empty() ? "." : directory;
  if (path.back() != '/') path += '/';
  path += "korvane-" + side_name(spec) + "-" + spec.heuristic;
  if (!spec.split.empty()) path += "-" + spec.split;
  return path + ".tbl";
}

// The set from its file, or nullptr with `why` filled.
std::shared_ptr<const TableSet> load(const SetSpec& spec, const std::string& path,
                                     std::string& why) {
  std::vector<std::uint8_t> payload;
  why = read_file(path, header_of(spec), payload);
  if (!why.empty()) return nullptr;
  return spec.from_payload(std::move(payload));
}

// A file that is there but did not serve, on one line for every side: "korvane_solver: PATH:
// checksum mismatch; building it again" (`then`: what is done instead). A missing file, or one
// whose directory cannot be looked up, is not reported.
void report_bad_file(const std::string& path, const std::string& why, const char* then) {
  if (entry_at(path) != Entry::none) common::report(path + ": " + why + "; " + then);
}

// KORVANE_SOLVER_HOLD_BUILD=<path>, for tests that must act while a build is in progress: a
// build creates the file as it starts and then waits, answering `stop`, until it is removed.
void hold_for_tests(const StopControl& stop) {
  const char* path = std::getenv("KORVANE_SOLVER_HOLD_BUILD");
  if (path == nullptr || *path == '\0') return;
  const int fd = ::open(path, O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return;
  ::close(fd);
  while (::access(path, F_OK) == 0) {
    stop.check();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

std::shared_ptr<const TableSet> build(const SetSpec& spec, const StopControl& stop, bool progress) {
  if (spec.build_bytes != 0) {
    const std::uint64_t free = common::available_memory();
    if (free != 0 && free < spec.build_bytes) {
      throw std::runtime_error("building " + spec.build_what + " needs about " + spec.build_size +
                               " of memory, " + std::to_string(free >> 20) + " MB are available");
    }
  }
  hold_for_tests(stop);
  ProgressLine line("korvane_solver: building " + spec.name() + " tables", 100, "",
                    progress ? ProgressLine::Show::terminal : ProgressLine::Show::never);
  BuildControl control;
  control.stop = stop;
  control.progress = [&line](double share) { line.update(share); };
  std::shared_ptr<const TableSet> set = spec.build(control);
  line.update(1.0);
  return set;
}

void write(const SetSpec& spec, const std::string& path, const TableSet& set) {
  const std::span<const std::uint8_t> part = set.payload();
  write_file(path, header_of(spec), std::span<const std::span<const std::uint8_t>>(&part, 1));
}

// find() with the slot's build mutex held; builds only when `may_build`.
std::shared_ptr<const TableSet> find_held(const SetSpec& spec, Slot& slot,
                                          const std::string& directory, const StopControl& stop,
                                          bool may_build, std::string& why) {
  if (auto set = held(slot)) return set;
  const std::string path = path_in(spec, directory);
  std::string failed;
  {
    std::lock_guard<std::mutex> lock(store().mutex);
    failed = slot.failed;
    why = slot.failed_why;
  }
  const bool built = may_build && spec.first_use != FirstUse::never;
  // Only a regular file is replaced: a directory or a named pipe in its place stays.
  const bool write_it =
      built && spec.first_use == FirstUse::build_and_write && entry_at(path) != Entry::other;
  if (failed != path) {
    if (auto set = load(spec, path, why)) return publish(slot, std::move(set));
    if (why != "no such file") {
      std::lock_guard<std::mutex> lock(store().mutex);
      slot.failed = path;
      slot.failed_why = why;
    }
    report_bad_file(path, why,
                    !built     ? "not used"
                    : write_it ? "building it again"
                               : "building it in memory");
  }
  if (!built) return nullptr;
  std::shared_ptr<const TableSet> set = publish(slot, build(spec, stop, write_it));
  if (write_it) {
    try {
      write(spec, path, *set);
    } catch (const std::runtime_error& e) {
      common::report(e.what());
    }
  }
  return set;
}

}  // namespace

std::string file_path(const SetSpec& spec, const std::string& directory) {
  return path_in(spec, use(directory));
}

std::shared_ptr<const TableSet> find(const SetSpec& spec, const std::string& directory,
                                     const StopControl& stop, std::string& why) {
  const std::string dir = use(directory);
  Slot& slot = slot_of(spec);
  if (auto set = held(slot)) return set;
  std::lock_guard<std::mutex> building(slot.build);
  return find_held(spec, slot, dir, stop, true, why);
}

std::shared_ptr<const TableSet> find_without_waiting(const SetSpec& spec,
                                                     const std::string& directory) {
  const std::string dir = use(directory);
  Slot& slot = slot_of(spec);
  if (auto set = held(slot)) return set;
  std::unique_lock<std::mutex> building(slot.build, std::try_to_lock);
  if (!building.owns_lock()) return nullptr;
  std::string why;
  return find_held(spec, slot, dir, StopControl(), false, why);
}

std::string prepare(const SetSpec& spec, const std::string& directory,
                    const std::atomic<bool>* cancel, bool progress) {
  const std::string dir = use(directory);
  Slot& slot = slot_of(spec);
  std::lock_guard<std::mutex> building(slot.build);
  const std::string path = path_in(spec, dir);
  {
    std::lock_guard<std::mutex> lock(store().mutex);
    slot.failed.clear();
  }
  std::string why;
  if (auto set = load(spec, path, why)) {
    if (!held(slot)) publish(slot, std::move(set));
    return path;
  }
  check_writable(path);  // before a build of minutes, not after it
  report_bad_file(path, why, "building it again");
  std::shared_ptr<const TableSet> set = held(slot);
  if (!set) set = publish(slot, build(spec, StopControl(cancel, 0), progress));
  write(spec, path, *set);
  return path;
}

bool in_memory(const SetSpec& spec) {
  return held(slot_of(spec)) != nullptr;
}

void forget() {
  Store& s = store();
  std::lock_guard<std::mutex> lock(s.mutex);
  for (Slot& slot : s.slots) {
    slot.set.reset();
    slot.failed.clear();
  }
}

}  // namespace korvane::solver::tables
