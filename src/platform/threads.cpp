#include "platform/threads.h"

#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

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

// What the heap holds free given back to the host once the threads are gone.
void trimHeap() noexcept {
#if LUMOV_HAVE_ARENA_MAX
  malloc_trim(0);
#endif
}

// A thread's stack is mapped here, with a guard page below it, and unmapped
// once the thread is joined: the C library would keep the stacks it maps
// for threads to come, and with them the address space a run may need.
struct Stack {
  void* mapping = MAP_FAILED;
  std::size_t size = 0;
};

struct StartedThread {
  pthread_t thread;
  Stack stack;
};

struct StartedThreads {
  std::mutex lock;
  std::vector<StartedThread> threads;
};

// Never destroyed: a thread that is never joined may outlive main.
StartedThreads& startedThreads() {
  static StartedThreads* threads = new StartedThreads;
  return *threads;
}

std::size_t stackSize() noexcept {
  pthread_attr_t attributes;
  std::size_t size = 0;
  if (pthread_attr_init(&attributes) == 0) {
    pthread_attr_getstacksize(&attributes, &size);
    pthread_attr_destroy(&attributes);
  }
  constexpr std::size_t least = 1024 * 1024;
  return size < least ? least : size;
}

Stack mapStack() noexcept {
  const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  Stack stack;
  stack.size = (stackSize() + page - 1) / page * page + page;
  stack.mapping =
      mmap(nullptr, stack.size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (stack.mapping != MAP_FAILED && mprotect(stack.mapping, page, PROT_NONE) != 0) {
    munmap(stack.mapping, stack.size);
    stack.mapping = MAP_FAILED;
  }
  return stack;
}

void* runWork(void* work) {
  reinterpret_cast<void (*)()>(work)();
  return nullptr;
}

// A thread on its own stack; false, and nothing left mapped, when none starts.
bool startOnOwnStack(void (*work)(), StartedThread& started) noexcept {
  started.stack = mapStack();
  if (started.stack.mapping == MAP_FAILED) return false;
  const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  pthread_attr_t attributes;
  if (pthread_attr_init(&attributes) != 0) {
    munmap(started.stack.mapping, started.stack.size);
    return false;
  }
  int failure = pthread_attr_setstack(&attributes, static_cast<char*>(started.stack.mapping) + page,
                                      started.stack.size - page);
  if (failure == 0) {
    failure = pthread_create(&started.thread, &attributes, runWork, reinterpret_cast<void*>(work));
  }
  pthread_attr_destroy(&attributes);
  if (failure != 0) munmap(started.stack.mapping, started.stack.size);
  return failure == 0;
}

}  // namespace

bool startThreadWithSignalsBlocked(void (*work)()) noexcept {
  useOneHeap();
  StartedThreads& threads = startedThreads();
  std::lock_guard<std::mutex> locked(threads.lock);
  try {
    threads.threads.reserve(threads.threads.size() + 1);
  } catch (...) {
    return false;
  }
  // The new thread starts with the mask of the one that starts it.
  sigset_t all, previous;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, &previous);
  StartedThread started{};
  const bool running = startOnOwnStack(work, started);
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  if (running) threads.threads.push_back(started);
  return running;
}

void joinStartedThreads() noexcept {
  StartedThreads& threads = startedThreads();
  std::vector<StartedThread> ending;
  {
    std::lock_guard<std::mutex> locked(threads.lock);
    ending.swap(threads.threads);
  }
  for (StartedThread& started : ending) {
    pthread_join(started.thread, nullptr);
    munmap(started.stack.mapping, started.stack.size);
  }
  if (!ending.empty()) trimHeap();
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
