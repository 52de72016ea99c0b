/*
 * Keeps the program's thread behind an atomic flag: the thread is written before the flag is
 * released, so whoever acquires a set flag also sees the thread.
 */
#include "foundation/program_thread.h"

#include <pthread.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace lumov {

namespace {

pthread_t programThread;
std::atomic<bool> programThreadNamed{false};
// A signal handler may use an atomic only if it takes no lock.
static_assert(std::atomic<bool>::is_always_lock_free);

}  // namespace

void nameProgramThread() noexcept {
  programThread = pthread_self();
  programThreadNamed.store(true, std::memory_order_release);
}

bool onProgramThread() noexcept {
  if (!programThreadNamed.load(std::memory_order_acquire)) return true;
  return pthread_equal(pthread_self(), programThread) != 0;
}

#ifndef NDEBUG
void checkProgramThread() noexcept {
  if (onProgramThread()) return;
  std::fputs("lumov: state of the program's thread touched by another\n", stderr);
  std::abort();
}
#endif

}  // namespace lumov
