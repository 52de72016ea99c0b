#include "platform/threads.h"

#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <thread>

#include "platform_features.h"

#if LUMOV_HAVE_ARENA_MAX
#include <malloc.h>
#endif
#if LUMOV_HAVE_SCHED_GETAFFINITY
#include <sched.h>
#endif

namespace lumov {

namespace {

// The threads share the program's heap: what they allocate is mostly one
// directory's buffers, better reused by the next than kept by each thread.
// Set before the first thread starts, while the heap is the program's alone.
void useOneHeap() noexcept {
#if LUMOV_HAVE_ARENA_MAX
  static const bool shared = mallopt(M_ARENA_MAX, 1) == 1;
  (void)shared;
#endif
}

}  // namespace

bool startThreadWithSignalsHeld(void (*work)()) noexcept {
  useOneHeap();
  // The new thread starts with the mask of the one that starts it.
  sigset_t all, previous;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, &previous);
  bool started = true;
  try {
    std::thread(work).detach();
  } catch (...) {
    started = false;
  }
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  return started;
}

int usableProcessors() noexcept {
#if LUMOV_HAVE_SCHED_GETAFFINITY
  cpu_set_t allowed;
  if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) {
    const int count = CPU_COUNT(&allowed);
    return count > 0 ? count : 1;
  }
#endif
  const unsigned count = std::thread::hardware_concurrency();
  return count > 0 ? static_cast<int>(count) : 1;
}

}  // namespace lumov
