#include "foundation/held_exit.h"

#include <atomic>

#include "foundation/work_bounds.h"

namespace lumov {

namespace {

// The places whose conversions may still matter to the handler are the one
// in turn and those taken after it: the directories ahead, each at most
// twice again in its turn (done again after a failure ahead, and once more
// after a shortage). A slot is reused only after far more places than that.
constexpr OrderPlace slots = 256;
static_assert(slots > 4 * (directoriesAhead + 1), "a slot reused while its place matters");

// Each slot holds the last place of its slot marked converted.
std::atomic<OrderPlace> convertedPlaces[slots];
std::atomic<OrderPlace> directoryInTurn{0};
std::atomic<int> exitSignal{0};
OrderPlace lastPlace = 0;  // the program's thread's own

static_assert(std::atomic<OrderPlace>::is_always_lock_free, "read by the signal handler");

std::atomic<OrderPlace>& slotOf(OrderPlace place) noexcept {
  return convertedPlaces[place % slots];
}

}  // namespace

OrderPlace takeOrderPlace() noexcept {
  if (++lastPlace == 0) ++lastPlace;
  return lastPlace;
}

void nameDirectoryInTurn(OrderPlace place) noexcept {
  directoryInTurn.store(place);
}

bool markConverted(OrderPlace place) noexcept {
  if (exitSignal.load() != 0) return false;
  slotOf(place).store(place);
  // A signal between the two: the directory was finished when it came, and
  // the program, which sees the mark, puts it in place.
  return true;
}

bool isConverted(OrderPlace place) noexcept {
  return place != 0 && slotOf(place).load() == place;
}

bool holdExitSignal(int signalNumber) noexcept {
  if (exitSignal.load() != 0) return true;  // already held: the first counts
  exitSignal.store(signalNumber);
  return isConverted(directoryInTurn.load());
}

int heldExitSignal() noexcept {
  return exitSignal.load();
}

}  // namespace lumov
