// Native work that lets Python go on: the caller waits with the GIL released, waking every 20 ms
// to run Python's signal handlers, so Ctrl-C (or any handler that raises) stops the work within a
// fraction of a second. wait_interruptible is that one wait; the searches run their work on
// worker threads under it, and the stream waits for its producer with it.
//
// Contract: called with the GIL held; the work must not touch Python. On a raised signal handler
// the work is cancelled, every worker is joined, and the Python exception is re-raised. A
// worker's exception sets `cancel` for the others and is re-raised once all are joined; Stopped
// becomes TimeoutError ("no solution within the time limit of 0.5 s") when it came from a time
// limit. Nothing is left running when run_interruptible returns or throws.
#ifndef KORVANE_SOLVER_BINDING_INTERRUPT_H_
#define KORVANE_SOLVER_BINDING_INTERRUPT_H_

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>

namespace korvane::solver_binding {

// Waits until done() returns true: done() runs with `mutex` locked and the GIL released, first
// at once and then each time `changed` is notified or 20 ms pass. Between slices (the GIL held,
// `mutex` unlocked) Python's signal handlers run; when one raises, cancel() is called and the
// handler's exception is thrown.
void wait_interruptible(std::mutex& mutex, std::condition_variable& changed,
                        const std::function<bool()>& done, const std::function<void()>& cancel);

// Runs work(0) .. work(threads - 1), each on its own thread. REQUIRES: threads >= 1.
void run_interruptible(std::size_t threads, const std::function<void(std::size_t)>& work,
                       std::atomic<bool>& cancel, double time_limit);

// work() for a job known to end within milliseconds (a 3x3 search, a Manhattan bound, a small
// fast solution): on the calling thread with the GIL released, since starting and waking a
// thread costs more than the job; Ctrl-C is seen as soon as it returns. Else run_interruptible(1,
// ...).
void run_short_or_interruptible(bool short_job, const std::function<void()>& work,
                                std::atomic<bool>& cancel, double time_limit);

}  // namespace korvane::solver_binding

#endif  // KORVANE_SOLVER_BINDING_INTERRUPT_H_
