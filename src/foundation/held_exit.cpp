#include "foundation/held_exit.h"

namespace lumov {

namespace {

std::atomic<const std::atomic<bool>*> directoryInTurn{nullptr};
std::atomic<int> exitSignal{0};

}  // namespace

void nameDirectoryInTurn(const std::atomic<bool>* converted) noexcept {
  directoryInTurn.store(converted);
}

bool markConverted(std::atomic<bool>& converted) noexcept {
  if (exitSignal.load() != 0) return false;
  converted.store(true);
  // A signal between the two: the directory was finished when it came, and
  // the program, which sees the flag, puts it in place.
  return true;
}

bool holdExitSignal(int signalNumber) noexcept {
  if (exitSignal.load() != 0) return true;  // already held: the first counts
  exitSignal.store(signalNumber);
  const std::atomic<bool>* converted = directoryInTurn.load();
  if (converted != nullptr && converted->load()) return true;
  return false;
}

int heldExitSignal() noexcept {
  return exitSignal.load();
}

}  // namespace lumov
