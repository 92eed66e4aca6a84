#include "src/solver_binding/stream.h"

#include <nanobind/nanobind.h>

#include <algorithm>
#include <chrono>
#include <utility>

#include "src/solver/solve.h"

namespace nb = nanobind;

namespace korvane::solver_binding {
namespace {

constexpr auto kSlice = std::chrono::milliseconds(20);
// Pieces asked of the solver: small enough to fill chunks steadily.
constexpr std::size_t kPiece = std::size_t{1} << 16;

}  // namespace

FastStream::FastStream(solver::Board board, std::size_t chunk)
    : board_(std::move(board)), chunk_(chunk) {
  producer_ = std::thread([this] { produce(); });
}

FastStream::~FastStream() {
  close();
}

void FastStream::produce() {
  try {
    solver::solve_fast(
        board_, std::min(chunk_, kPiece),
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

bool FastStream::next(std::string& out) {
  for (;;) {
    bool ready = false;
    {
      nb::gil_scoped_release unlocked;
      std::unique_lock lock(mutex_);
      ready = changed_.wait_for(lock, kSlice,
                                [this] { return !queue_.empty() || done_ || cancel_.load(); });
      if (ready) {
        if (!queue_.empty()) {
          out = std::move(queue_.front());
          queue_.pop_front();
          changed_.notify_all();
          return true;
        }
        if (error_ && !cancel_.load()) {
          const std::exception_ptr error = std::exchange(error_, nullptr);
          lock.unlock();
          std::rethrow_exception(error);  // rethrown with the GIL re-taken on the way out
        }
        return false;
      }
    }
    if (PyErr_CheckSignals() != 0) throw nb::python_error();
  }
}

void FastStream::close() {
  cancel_.store(true);
  {
    std::lock_guard lock(mutex_);
    changed_.notify_all();
  }
  if (producer_.joinable()) {
    nb::gil_scoped_release unlocked;
    producer_.join();
  }
  std::lock_guard lock(mutex_);
  queue_.clear();
}

}  // namespace korvane::solver_binding
