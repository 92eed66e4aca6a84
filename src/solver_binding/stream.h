// The fast solver streamed: a producer thread runs solve_fast and hands chunks to Python
// through a small bounded queue, so a solution of billions of moves is never held whole.
//
// Contract: next() and close() are called with the GIL held (the destructor too), from any
// threads, at once too. next() waits
// with wait_interruptible (interrupt.h): a raised signal handler cancels the producer and is
// re-raised; it returns false after the last chunk and re-raises the producer's error. close()
// (and the destructor) stops the producer and joins it. Chunks have exactly `chunk` letters, the
// last one at most that. In a child of fork() the stream is closed: the producer and whatever
// thread held its locks stayed in the parent, so the child neither joins nor waits; next()
// there throws std::runtime_error, close() and the destructor return at once.
#ifndef KORVANE_SOLVER_BINDING_STREAM_H_
#define KORVANE_SOLVER_BINDING_STREAM_H_

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include <sys/types.h>

#include <nanobind/nanobind.h>

#include "src/solver/board.h"

namespace korvane::solver_binding {

class FastStream {
 public:
  // Starts the producer. REQUIRES: a checked board that reaches its checked goal (without
  // cells: the standard goal); chunk >= 1.
  FastStream(solver::Board board, solver::Board goal, std::size_t chunk);
  ~FastStream();
  FastStream(const FastStream&) = delete;
  FastStream& operator=(const FastStream&) = delete;

  // The next chunk into `out`; false when the solution is complete (or the stream closed).
  bool next(std::string& out);
  void close();

 private:
  static constexpr std::size_t kQueued = 4;  // chunks waiting at most

  void produce();
  // Tells the producer to stop (it ends at its next piece) and wakes every waiter.
  void cancel();
  // In a child of fork() (the first call there, under the GIL): forgets the parent's
  // producer, locks and queue without touching them and marks the stream closed.
  void leave_to_parent();
  // Moves a full chunk into the queue (leaving `piece` empty), waiting while the queue is
  // full; false once closed.
  bool push(std::string&& piece);

  solver::Board board_;
  solver::Board goal_;
  const std::size_t chunk_;
  std::string pending_;  // producer only: letters not yet a full chunk

  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::string> queue_;
  bool done_ = false;  // the producer has pushed its last chunk or failed
  std::exception_ptr error_;
  std::atomic<bool> cancel_{false};
  std::mutex join_mutex_;  // held while joining the producer
  std::thread producer_;
  pid_t owner_;          // the process whose threads these are
  bool forked_ = false;  // this process is a child of the owner: nothing to read
};

// Binds FastStream(board, chunk, goal): an iterator of str chunks with close().
void init_stream(nanobind::module_& m);

}  // namespace korvane::solver_binding

#endif  // KORVANE_SOLVER_BINDING_STREAM_H_
