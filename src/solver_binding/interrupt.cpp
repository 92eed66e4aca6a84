// The one interruptible wait, and native work run on worker threads under it.
#include "src/solver_binding/interrupt.h"

#include <nanobind/nanobind.h>

#include <chrono>
#include <exception>
#include <thread>
#include <vector>

#include "src/solver/options.h"
#include "src/solver_binding/errors.h"

namespace nb = nanobind;

namespace korvane::solver_binding {
namespace {

// Worker threads share a mutex, a condition variable and a count of running workers, while the
// calling thread waits on them in slices and runs Python's signal handlers in between. The first
// exception a worker throws is kept and sets the cancel flag. It is rethrown on the calling thread
// once the pool is joined. Short jobs skip the pool and run in place, with the same translation of
// errors.
constexpr auto kSlice = std::chrono::milliseconds(20);

// Raises the worker's exception as Python sees it: Stopped by a time limit as TimeoutError.
[[noreturn]] void raise_worker_error(const std::exception_ptr& error, double time_limit) {
  try {
    std::rethrow_exception(error);
  } catch (const solver::Stopped& e) {
    if (e.why != solver::Stopped::Why::time_limit) throw;
    raise_timeout(time_limit);
  }
}

void join_all(std::vector<std::thread>& pool) {
  nb::gil_scoped_release unlocked;
  for (std::thread& t : pool) {
    if (t.joinable()) t.join();
  }
}

}  // namespace

void wait_interruptible(std::mutex& mutex, std::condition_variable& changed,
                        const std::function<bool()>& done, const std::function<void()>& cancel) {
  for (;;) {
    {
      // Declared before the lock so that it is destroyed after it: the mutex is free again before
      // this thread waits for the GIL.
      nb::gil_scoped_release unlocked;
      std::unique_lock lock(mutex);
      if (changed.wait_for(lock, kSlice, done)) return;
    }
    if (PyErr_CheckSignals() != 0) {
      // With the exception held here, cancel() runs with no Python error pending, and may release
      // the GIL to join.
      nb::python_error raised;  // takes the exception the handler raised
      cancel();
      throw raised;
    }
  }
}

void run_interruptible(std::size_t threads, const std::function<void(std::size_t)>& work,
                       std::atomic<bool>& cancel, double time_limit) {
  std::mutex mutex;
  std::condition_variable finished;
  std::size_t running = threads;
  std::exception_ptr error;

  auto body = [&](std::size_t k) {
    try {
      work(k);
    } catch (...) {
      std::lock_guard lock(mutex);
      if (!error) error = std::current_exception();
      cancel.store(true);
    }
    // The count drops on failure too, or the waiter would never see 0.
    std::lock_guard lock(mutex);
    if (--running == 0) finished.notify_all();
  };

  std::vector<std::thread> pool;
  pool.reserve(threads);
  try {
    for (std::size_t k = 0; k < threads; ++k) pool.emplace_back(body, k);
  } catch (...) {  // no thread could be started: stop the ones that were
    // If 3 of 8 threads started, the count never falls below 5, so join directly instead of
    // waiting; destroying a joinable std::thread would end the process.
    cancel.store(true);
    join_all(pool);
    throw;
  }

  wait_interruptible(
      mutex, finished, [&] { return running == 0; },
      [&] {
        cancel.store(true);
        join_all(pool);
      });
  // A count of 0 does not mean the threads have exited: the last may still be releasing the mutex,
  // which lives in this frame.
  join_all(pool);

  if (error) raise_worker_error(error, time_limit);
}

void run_short_or_interruptible(bool short_job, const std::function<void()>& work,
                                std::atomic<bool>& cancel, double time_limit) {
  if (!short_job) {
    run_interruptible(
        1, [&](std::size_t) { work(); }, cancel, time_limit);
    return;
  }
  std::exception_ptr error;
  {
    // The scope ends before the rethrow below, so the error is raised with the GIL held.
    nb::gil_scoped_release unlocked;
    try {
      work();
    } catch (...) {
      error = std::current_exception();
    }
  }
  if (error) raise_worker_error(error, time_limit);
}

}  // namespace korvane::solver_binding
