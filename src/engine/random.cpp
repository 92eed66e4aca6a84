// The per-thread generator and its fork-aware seeding from getrandom(2).
#include "src/engine/random.h"

#include <pthread.h>
#include <sys/random.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <string>

#include "src/engine/fault.h"

namespace korvane::engine {
namespace {

std::atomic<EntropySource> g_entropy_source{nullptr};

// Bumped in every child right after fork(); a thread's generator seeded under an older value
// belongs to the parent and is seeded again.
std::atomic<std::uint64_t> g_fork_generation{0};
void count_fork_in_child() noexcept {
  g_fork_generation.fetch_add(1, std::memory_order_relaxed);
}
std::once_flag g_fork_handler_once;

struct ThreadGenerator {
  Random rng{{1, 0, 0, 0}};
  std::uint64_t generation = 0;
  bool seeded = false;
};
thread_local ThreadGenerator t_generator;

// Fills `buffer` from the entropy source, retrying on EINTR and after short reads. Faults with
// the source's error text.
void fill_from_entropy(void* buffer, std::size_t length) {
  EntropySource source = g_entropy_source.load(std::memory_order_acquire);
  auto* bytes = static_cast<unsigned char*>(buffer);
  std::size_t done = 0;
  while (done < length) {
    ssize_t n = source != nullptr ? source(bytes + done, length - done, 0)
                                  : getrandom(bytes + done, length - done, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      char message[256];
      const char* reason = strerror_r(errno, message, sizeof message);
      raise_fault(std::string("cannot initialise the thread's random generator: ") + reason);
    }
    done += static_cast<std::size_t>(n);
  }
}

}  // namespace

Random& thread_random() {
  ThreadGenerator& local = t_generator;
  const std::uint64_t generation = g_fork_generation.load(std::memory_order_relaxed);
  if (!local.seeded || local.generation != generation) [[unlikely]] {
    // Registered before the first seeding, so any fork after it is counted.
    std::call_once(g_fork_handler_once,
                   [] { pthread_atfork(nullptr, nullptr, count_fork_in_child); });
    std::array<std::uint64_t, 4> seed{};
    fill_from_entropy(seed.data(), sizeof seed);
    if ((seed[0] | seed[1] | seed[2] | seed[3]) == 0) seed[0] = 1;  // the one invalid state
    local.rng = Random(seed);
    local.generation = g_fork_generation.load(std::memory_order_relaxed);
    local.seeded = true;
  }
  return local.rng;
}

void set_entropy_source(EntropySource source) noexcept {
  g_entropy_source.store(source, std::memory_order_release);
}

}  // namespace korvane::engine
