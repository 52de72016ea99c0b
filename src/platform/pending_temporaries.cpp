#include "platform/pending_temporaries.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <pthread.h>
#include <time.h>
#include <unistd.h>
#endif

#include <atomic>
#include <climits>
#include <thread>

#ifdef _WIN32
// A file written aside is remembered by its "\\?\" path, which may pass 260.
constexpr std::size_t longestPath = 4096;
#else
constexpr std::size_t longestPath = PATH_MAX;
#endif

namespace lumov {

namespace {

// A slot's word holds its state in the low bits and, above them, how often its
// path was written: a reader that copied a path while it was written again
// sees the count changed.
enum SlotState : unsigned {
  freeSlot = 0,
  filling = 1,   // its path being written by the thread that took it
  inUse = 2,     // its path complete and unchanging
  checking = 3,  // in use, its path being compared by a thread that forgets one
};
constexpr unsigned stateMask = 3;
constexpr unsigned oneWriting = 4;

SlotState stateOf(unsigned word) {
  return static_cast<SlotState>(word & stateMask);
}

unsigned writingsOf(unsigned word) {
  return word & ~stateMask;
}

// The path is atomic characters so that the handler may read it while another
// thread writes it, and tell afterwards from the word that it did.
struct PendingTemporary {
  std::atomic<unsigned> word{freeSlot};
  std::atomic<char> path[longestPath];
};
static_assert(std::atomic<unsigned>::is_always_lock_free && std::atomic<char>::is_always_lock_free);

// Room for more files written aside at once than a run writes: the program
// bounds them by this room (Host::roomForFilesWrittenAside), and the handler
// looks at every slot.
constexpr int room = 16;

// Files being created by a thread that cannot name them yet, and whether the
// end has come, after which none is created: the end waits for those being
// created, so that each is remembered before the remembered ones go.
std::atomic<int> temporariesBeingCreated{0};
std::atomic<bool> temporariesEnded{false};
static_assert(std::atomic<int>::is_always_lock_free);

PendingTemporary pendingTemporaries[room];

bool holds(const PendingTemporary& slot, const std::string& path) {
  for (std::size_t i = 0; i < path.size(); ++i) {
    if (slot.path[i].load(std::memory_order_relaxed) != path[i]) return false;
  }
  return slot.path[path.size()].load(std::memory_order_relaxed) == '\0';
}

}  // namespace

#ifdef _WIN32
// Windows interrupts no thread: its console events come on a thread of their own.
BlockedSignals::BlockedSignals() = default;
BlockedSignals::~BlockedSignals() = default;
#else
BlockedSignals::BlockedSignals() {
  sigset_t all;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, &previous_);
}

BlockedSignals::~BlockedSignals() {
  pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
}
#endif

namespace {

#ifdef _WIN32
void sleepOneMillisecond() {
  Sleep(1);
}

// A path remembered as UTF-8.
void removeFile(const char* path) {
  wchar_t wide[longestPath];
  if (MultiByteToWideChar(CP_UTF8, 0, path, -1, wide, longestPath) > 0) DeleteFileW(wide);
}
#else
void sleepOneMillisecond() {
  const timespec millisecond{0, 1000000};
  nanosleep(&millisecond, nullptr);
}

void removeFile(const char* path) {
  unlink(path);
}
#endif

}  // namespace

int temporaryRoom() noexcept {
  return room;
}

std::size_t temporaryPathRoom() noexcept {
  return longestPath;
}

bool beginCreatingTemporary() noexcept {
  temporariesBeingCreated.fetch_add(1);
  if (!temporariesEnded.load()) return true;
  temporariesBeingCreated.fetch_sub(1);
  return false;
}

void endCreatingTemporary() noexcept {
  temporariesBeingCreated.fetch_sub(1);
}

bool rememberTemporary(const std::string& path) noexcept {
  if (path.size() >= longestPath || path.find('\0') != std::string::npos) return false;
  for (PendingTemporary& slot : pendingTemporaries) {
    unsigned word = slot.word.load(std::memory_order_relaxed);
    if (stateOf(word) != freeSlot) continue;
    const unsigned taken = (writingsOf(word) + oneWriting) | filling;
    if (!slot.word.compare_exchange_strong(word, taken, std::memory_order_acquire)) continue;
    // Released: a reader that sees a character of the new path sees the new
    // count too.
    for (std::size_t i = 0; i < path.size(); ++i) {
      slot.path[i].store(path[i], std::memory_order_release);
    }
    slot.path[path.size()].store('\0', std::memory_order_release);
    slot.word.store(writingsOf(taken) | inUse, std::memory_order_release);
    return true;
  }
  return false;
}

void forgetTemporary(const std::string& path) noexcept {
  for (PendingTemporary& slot : pendingTemporaries) {
    for (;;) {
      unsigned word = slot.word.load(std::memory_order_acquire);
      if (stateOf(word) == checking) {
        std::this_thread::yield();  // another thread compares it, briefly
        continue;
      }
      if (stateOf(word) != inUse) break;
      const unsigned checked = writingsOf(word) | checking;
      if (!slot.word.compare_exchange_weak(word, checked, std::memory_order_acquire)) continue;
      const bool found = holds(slot, path);
      slot.word.store(writingsOf(word) | (found ? freeSlot : inUse), std::memory_order_release);
      if (found) return;
      break;
    }
  }
}

void removeTemporaryFilesFromSignal() noexcept {
  temporariesEnded.store(true);
  // A creation takes one system call; a thread held up longer is not waited for.
  for (int waited = 0; temporariesBeingCreated.load() != 0 && waited < 1000; ++waited) {
    sleepOneMillisecond();
  }
  for (PendingTemporary& slot : pendingTemporaries) {
    // A path written again while it was copied is read once more; a thread
    // cannot write it without end.
    for (int attempt = 0; attempt < 4; ++attempt) {
      const unsigned before = slot.word.load(std::memory_order_acquire);
      if (stateOf(before) != inUse && stateOf(before) != checking) break;
      char path[longestPath];
      std::size_t length = 0;
      while (length + 1 < sizeof path &&
             (path[length] = slot.path[length].load(std::memory_order_acquire)) != '\0') {
        ++length;
      }
      path[length] = '\0';
      const unsigned after = slot.word.load(std::memory_order_relaxed);
      if (writingsOf(after) != writingsOf(before)) continue;
      removeFile(path);
      break;
    }
  }
}

}  // namespace lumov
