// The fault report and the throw of Fault.
#include "src/engine/fault.h"

#include <execinfo.h>
#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "src/engine/stderr.h"

namespace korvane::engine {
namespace {

// Serialises reports. Held across fork() by the handlers below, so a child never inherits it
// locked by a thread that does not exist in the child.
pthread_mutex_t g_report_lock = PTHREAD_MUTEX_INITIALIZER;
void lock_report_before_fork() noexcept {
  pthread_mutex_lock(&g_report_lock);
}
void unlock_report_after_fork() noexcept {
  pthread_mutex_unlock(&g_report_lock);
}
[[maybe_unused]] const int g_report_fork_handlers =
    pthread_atfork(lock_report_before_fork, unlock_report_after_fork, unlock_report_after_fork);

// Set by the first report of the process; only that one carries the stack-trace hint.
std::atomic<bool> g_reported{false};

constexpr std::string_view kHint =
    "note: run with KORVANE_BACKTRACE=1 to show a stack trace of the faulting thread\n";
constexpr std::string_view kBacktraceHeader = "stack backtrace:\n";

// Reads the OS name of the process's main thread into `out` (NUL-terminated); false if it
// cannot be read.
bool main_thread_name(char* out, std::size_t cap) noexcept {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/self/task/%ld/comm", static_cast<long>(getpid()));
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  ssize_t n;
  do {
    n = read(fd, out, cap - 1);
  } while (n < 0 && errno == EINTR);
  close(fd);
  if (n < 0) return false;
  auto len = static_cast<std::size_t>(n);
  if (len > 0 && out[len - 1] == '\n') --len;
  out[len] = '\0';
  return true;
}

// The name a report gives the calling thread: "main" for the main thread; the thread's OS
// name when it set one of its own (a name merely inherited from the main thread does not
// count); "<unnamed>" otherwise.
void current_thread_name(char* out, std::size_t cap) noexcept {
  if (gettid() == getpid()) {
    std::snprintf(out, cap, "main");
    return;
  }
  char own[64] = {};
  char inherited[64] = {};
  bool have_own = pthread_getname_np(pthread_self(), own, sizeof own) == 0 && own[0] != '\0';
  bool have_main = main_thread_name(inherited, sizeof inherited);
  if (have_own && !(have_main && std::strcmp(own, inherited) == 0)) {
    std::snprintf(out, cap, "%s", own);
  } else {
    std::snprintf(out, cap, "<unnamed>");
  }
}

// The file name relative to the project root. The build maps the root away already; this
// also covers a file compiled without that mapping.
const char* project_relative(const char* file) noexcept {
#ifdef KORVANE_SOURCE_ROOT
  constexpr std::size_t kRootLen = sizeof(KORVANE_SOURCE_ROOT) - 1;
  if (std::strncmp(file, KORVANE_SOURCE_ROOT, kRootLen) == 0) return file + kRootLen;
#endif
  return file;
}

bool backtrace_requested() noexcept {
  const char* value = std::getenv("KORVANE_BACKTRACE");
  return value != nullptr && value[0] != '\0' && std::strcmp(value, "0") != 0;
}

void write_report(std::string_view text, const std::source_location& where) noexcept {
  char thread[80];
  current_thread_name(thread, sizeof thread);
  char head[1024];
  int head_len =
      std::snprintf(head, sizeof head, "korvane: internal fault in thread '%s' at %s:%u:%u\n",
                    thread, project_relative(where.file_name()),
                    static_cast<unsigned>(where.line()), static_cast<unsigned>(where.column()));
  if (head_len < 0) head_len = 0;
  if (static_cast<std::size_t>(head_len) >= sizeof head) {  // cut short, but keep the line end
    head_len = sizeof head - 1;
    head[head_len - 1] = '\n';
  }

  bool with_backtrace = backtrace_requested();
  void* frames[64];
  int frame_count = with_backtrace ? backtrace(frames, 64) : 0;

  pthread_mutex_lock(&g_report_lock);
  bool first = !g_reported.exchange(true);
  const std::string_view parts[] = {
      {head, static_cast<std::size_t>(head_len)},
      text,
      "\n",
      with_backtrace ? kBacktraceHeader
      : first        ? kHint
                     : std::string_view(),
  };
  write_stderr(parts);
  if (with_backtrace) backtrace_symbols_fd(frames, frame_count, STDERR_FILENO);
  pthread_mutex_unlock(&g_report_lock);
}

}  // namespace

std::string bounds_message(std::size_t len, std::uint64_t index) {
  std::string text = "index out of bounds: the len is ";
  text += std::to_string(len);
  text += " but the index is ";
  text += std::to_string(index);
  return text;
}

[[noreturn, gnu::cold, gnu::noinline]] void raise_fault(std::string_view text,
                                                        std::source_location where) {
  write_report(text, where);
  throw Fault(std::string(text));
}

}  // namespace korvane::engine
