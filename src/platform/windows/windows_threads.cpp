// The threads of a Windows host: no signals to block, since console events come
// on a thread of their own.
#include <windows.h>

#include <bit>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/threads.h"

namespace lumov {

namespace {

struct StartedThreads {
  std::mutex lock;
  std::vector<std::thread> threads;
};

// Never destroyed: a thread still working when the process ends must not be
// taken for one that was forgotten.
StartedThreads& startedThreads() {
  static StartedThreads* started = new StartedThreads;
  return *started;
}

}  // namespace

bool startThreadWithSignalsBlocked(void (*work)()) noexcept {
  try {
    StartedThreads& started = startedThreads();
    std::lock_guard<std::mutex> locked(started.lock);
    started.threads.emplace_back(work);
    return true;
  } catch (...) {
    return false;
  }
}

void joinStartedThreads() noexcept {
  StartedThreads& started = startedThreads();
  std::vector<std::thread> threads;
  {
    std::lock_guard<std::mutex> locked(started.lock);
    threads.swap(started.threads);
  }
  for (std::thread& thread : threads) {
    if (thread.joinable()) thread.join();
  }
}

int usableProcessors() noexcept {
  DWORD_PTR process = 0;
  DWORD_PTR system = 0;
  if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) && process != 0) {
    return std::popcount(static_cast<std::uint64_t>(process));
  }
  const unsigned count = std::thread::hardware_concurrency();
  return count == 0 ? 1 : static_cast<int>(count);
}

}  // namespace lumov
