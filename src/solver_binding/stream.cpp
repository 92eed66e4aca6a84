// The fast solver streamed to Python through a bounded queue fed by a producer thread.
#include "src/solver_binding/stream.h"

#include <nanobind/nanobind.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <utility>

#include <unistd.h>

#include "src/solver_binding/convert.h"
#include "src/solver_binding/result.h"
#include "src/solver_binding/rules.h"

#include "src/solver/solve.h"
#include "src/solver_binding/interrupt.h"

namespace nb = nanobind;
using namespace nb::literals;

namespace korvane::solver_binding {
namespace {

// Pieces asked of the solver: small enough to fill chunks steadily.
constexpr std::size_t kPiece = std::size_t{1} << 16;

void construct(FastStream* self, nb::handle board, nb::handle chunk, nb::handle goal) {
  const std::size_t size = to_count(chunk, "chunk");
  Request request = to_solvable_request(board, GoalOption(goal));
  new (self) FastStream(std::move(request.board), std::move(request.goal), size);
}

nb::str next_chunk(FastStream& stream) {
  std::string chunk;
  if (!stream.next(chunk)) throw nb::stop_iteration();
  return letters(chunk);
}

}  // namespace

FastStream::FastStream(solver::Board board, solver::Board goal, std::size_t chunk)
    : board_(std::move(board)), goal_(std::move(goal)), chunk_(chunk), owner_(::getpid()) {
  producer_ = std::thread([this] { produce(); });
}

FastStream::~FastStream() {
  close();
}

void FastStream::produce() {
  try {
    solver::solve_fast(
        board_, goal_, std::min(chunk_, kPiece),
        [this](std::string_view piece) {
          while (!piece.empty()) {
            const std::size_t take = std::min(chunk_ - pending_.size(), piece.size());
            pending_.append(piece.substr(0, take));
            piece.remove_prefix(take);
            if (pending_.size() == chunk_ && !push(std::move(pending_))) return false;
          }
          return true;
        },
        &cancel_);
    if (!pending_.empty() && !cancel_.load()) push(std::move(pending_));
  } catch (...) {
    std::lock_guard lock(mutex_);
    error_ = std::current_exception();
  }
  std::lock_guard lock(mutex_);
  done_ = true;
  changed_.notify_all();
}

bool FastStream::push(std::string&& piece) {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return queue_.size() < kQueued || cancel_.load(); });
  if (cancel_.load()) return false;
  queue_.push_back(std::move(piece));
  piece = std::string();  // a moved-from string is valid but unspecified: make it empty
  changed_.notify_all();
  return true;
}

void FastStream::leave_to_parent() {
  if (owner_ == ::getpid()) return;
  // Any thread of the parent may have been inside these when it forked (the producer
  // appending or waiting, a reader holding the lock): their storage is reused for new objects,
  // never destroyed, so nothing is joined, waited on or freed twice in the child. What they
  // owned stays unfreed in the child's copy of memory.
  std::construct_at(&producer_);
  std::construct_at(&mutex_);
  std::construct_at(&changed_);
  std::construct_at(&join_mutex_);
  std::construct_at(&pending_);
  std::construct_at(&queue_);
  std::construct_at(&error_);
  cancel_.store(true);
  done_ = true;
  forked_ = true;
  owner_ = ::getpid();
}

bool FastStream::next(std::string& out) {
  leave_to_parent();
  if (forked_) {
    throw std::runtime_error(
        "this stream was started before os.fork(): its producer stayed in the parent process; "
        "start a new stream in the child");
  }
  bool got = false;
  std::exception_ptr error;
  wait_interruptible(
      mutex_, changed_,
      [&] {
        if (!queue_.empty()) {
          out = std::move(queue_.front());
          queue_.pop_front();
          changed_.notify_all();
          got = true;
          return true;
        }
        if (!done_ && !cancel_.load()) return false;
        if (error_ && !cancel_.load()) error = std::exchange(error_, nullptr);
        return true;
      },
      [this] { cancel(); });
  if (error) std::rethrow_exception(error);  // the GIL held: translated as it leaves
  return got;
}

void FastStream::cancel() {
  cancel_.store(true);
  std::lock_guard lock(mutex_);
  changed_.notify_all();
}

void FastStream::close() {
  leave_to_parent();
  cancel();
  {
    // Threads closing at once: the first joins the producer, the others wait until it has.
    nb::gil_scoped_release unlocked;
    std::lock_guard joining(join_mutex_);
    if (producer_.joinable()) producer_.join();
  }
  std::lock_guard lock(mutex_);
  queue_.clear();
}

void init_stream(nb::module_& m) {
  nb::class_<FastStream>(m, "FastStream", "The fast solver's solution in chunks.")
      .def("__init__", &construct, "board"_a.none(), "chunk"_a, "goal"_a.none() = nb::none())
      .def("__iter__", [](nb::handle self) { return nb::borrow(self); })
      .def("__next__", &next_chunk)
      .def("close", &FastStream::close, "Stops the producer; the stream ends.");
}

}  // namespace korvane::solver_binding
