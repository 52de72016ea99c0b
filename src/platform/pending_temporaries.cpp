#include "platform/pending_temporaries.h"

#include <unistd.h>

#include <atomic>
#include <climits>
#include <csignal>
#include <cstring>
#include <mutex>

namespace lumov {

namespace {

// A slot's path is complete before it is marked in use, and unmarked before it
// changes, so a handler never reads half a path.
struct PendingTemporary {
  volatile sig_atomic_t inUse = 0;
  char path[PATH_MAX];
};
// The listing being written and those closed later waiting to be put in
// place (three batches of them at most, see the conversion pass), with room
// to spare.
PendingTemporary pendingTemporaries[64];

// Listings are remembered by the program and forgotten also by the threads that
// put them in place; the signal handler only reads.
std::mutex slotsInUse;

}  // namespace

SignalsHeld::SignalsHeld() {
  sigset_t all;
  sigfillset(&all);
  sigprocmask(SIG_BLOCK, &all, &previous_);
}

SignalsHeld::~SignalsHeld() {
  sigprocmask(SIG_SETMASK, &previous_, nullptr);
}

void rememberTemporary(const std::string& path) {
  if (path.size() >= PATH_MAX) return;
  std::lock_guard<std::mutex> lock(slotsInUse);
  for (PendingTemporary& slot : pendingTemporaries) {
    if (slot.inUse) continue;
    std::memcpy(slot.path, path.c_str(), path.size() + 1);
    std::atomic_signal_fence(std::memory_order_release);
    slot.inUse = 1;
    return;
  }
}

void forgetTemporary(const std::string& path) {
  std::lock_guard<std::mutex> lock(slotsInUse);
  for (PendingTemporary& slot : pendingTemporaries) {
    if (slot.inUse && path == slot.path) slot.inUse = 0;
  }
  std::atomic_signal_fence(std::memory_order_release);
}

void removeTemporaryFilesFromSignal() noexcept {
  for (PendingTemporary& slot : pendingTemporaries) {
    if (!slot.inUse) continue;
    std::atomic_signal_fence(std::memory_order_acquire);
    unlink(slot.path);
  }
}

}  // namespace lumov
