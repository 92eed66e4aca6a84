// Raises faults in the situations named by argv[1], in a process of its own so the report's
// once-per-process state starts fresh. Prints to stdout the source position of each fault, as
// "line:column", in the order raised (preceded by the file name for "unmapped-file"); the
// reports go to stderr.
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <source_location>
#include <string_view>
#include <thread>

#include "src/engine/fault.h"

void fault_from_unmapped_file();  // fault_report_unmapped.cpp

namespace {

using korvane::engine::Fault;
using korvane::engine::raise_fault;

void fault_here(std::string_view text, std::source_location where) {
  std::printf("%u:%u\n", static_cast<unsigned>(where.line()),
              static_cast<unsigned>(where.column()));
  std::fflush(stdout);
  try {
    raise_fault(text, where);
  } catch (const Fault&) {
  }
}

// Children forked while another thread keeps writing reports must be able to report too.
int fork_while_reporting() {
  int null_fd = open("/dev/null", O_WRONLY);
  dup2(null_fd, STDERR_FILENO);
  std::atomic<bool> stop{false};
  std::thread noisy([&] {
    while (!stop.load()) {
      try {
        raise_fault("noise");
      } catch (const Fault&) {
      }
    }
  });
  alarm(60);  // a deadlocked child shows as this process killed by SIGALRM
  int failures = 0;
  for (int i = 0; i < 200; ++i) {
    pid_t child = fork();
    if (child == 0) {
      try {
        raise_fault("in the child");
      } catch (const Fault&) {
        _exit(0);
      }
      _exit(1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) ++failures;
  }
  stop.store(true);
  noisy.join();
  return failures == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string_view scenario = argc > 1 ? argv[1] : "";
  if (scenario == "two-faults") {
    fault_here("first fault", std::source_location::current());
    fault_here("second fault", std::source_location::current());
  } else if (scenario == "backtrace-then-plain") {
    setenv("KORVANE_BACKTRACE", "1", 1);
    fault_here("traced fault", std::source_location::current());
    unsetenv("KORVANE_BACKTRACE");
    fault_here("plain fault", std::source_location::current());
  } else if (scenario == "named-thread") {
    std::thread([] {
      pthread_setname_np(pthread_self(), "solver-7");
      fault_here("in a named thread", std::source_location::current());
    }).join();
  } else if (scenario == "unnamed-thread") {
    std::thread([] { fault_here("in an unnamed thread", std::source_location::current()); }).join();
  } else if (scenario == "unmapped-file") {
    fault_from_unmapped_file();
  } else if (scenario == "fork-while-reporting") {
    return fork_while_reporting();
  } else {
    std::fprintf(stderr, "unknown scenario\n");
    return 2;
  }
  return 0;
}
