#include "platform/deferred_exit.h"

#include <atomic>

namespace lumov {

namespace {

// The work in turn and whether it is finished, in one word, so that a note
// for one work never marks another finished: the work above the lowest bit,
// which is set once it is finished.
std::atomic<std::uint32_t> workInTurn{0};
std::atomic<int> exitSignal{0};
constexpr std::uint32_t finishedBit = 1;

static_assert(std::atomic<std::uint32_t>::is_always_lock_free &&
                  std::atomic<int>::is_always_lock_free,
              "read by the signal handler");

}  // namespace

void nameWorkInTurn(std::uint32_t work, bool finished) noexcept {
  workInTurn.store(work << 1 | (finished && work != 0 ? finishedBit : 0));
}

void noteWorkFinished(std::uint32_t work) noexcept {
  if (work == 0) return;
  std::uint32_t unfinished = work << 1;
  workInTurn.compare_exchange_strong(unfinished, unfinished | finishedBit);
}

bool deferExit(int signalNumber) noexcept {
  if (exitSignal.load() != 0) return true;  // already deferred: the first counts
  exitSignal.store(signalNumber);
  return (workInTurn.load() & finishedBit) != 0;
}

int deferredExitSignal() noexcept {
  return exitSignal.load();
}

}  // namespace lumov
