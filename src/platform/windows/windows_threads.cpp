// The threads of a Windows host: no signals to hold, since console events come
// on a thread of their own.
#include <windows.h>

#include <bit>
#include <cstdint>
#include <thread>

#include "platform/threads.h"

namespace lumov {

bool startThreadWithSignalsHeld(void (*work)()) noexcept {
  try {
    std::thread(work).detach();
    return true;
  } catch (...) {
    return false;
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
