#include "foundation/deferred_exit.h"

#include <atomic>

#include "foundation/work_bounds.h"

namespace lumov {

namespace {

// The tickets whose conversions may still matter to the handler are the one
// in turn and those taken after it: the directories ahead, each at most
// twice again in its turn (done again after a failure ahead, and once more
// after a shortage). A slot is reused only after far more tickets than that.
constexpr Ticket slots = 256;
static_assert(slots > 4 * (directoriesAhead + 1), "a slot reused while its ticket matters");

// Each slot holds the last ticket of its slot marked converted.
std::atomic<Ticket> convertedTickets[slots];
std::atomic<Ticket> directoryInTurn{0};
std::atomic<int> exitSignal{0};
Ticket lastTicket = 0;  // the program's thread's own

static_assert(std::atomic<Ticket>::is_always_lock_free, "read by the signal handler");

std::atomic<Ticket>& slotOf(Ticket ticket) noexcept {
  return convertedTickets[ticket % slots];
}

}  // namespace

Ticket takeTicket() noexcept {
  if (++lastTicket == 0) ++lastTicket;
  return lastTicket;
}

void nameDirectoryInTurn(Ticket ticket) noexcept {
  directoryInTurn.store(ticket);
}

bool markConverted(Ticket ticket) noexcept {
  if (exitSignal.load() != 0) return false;
  slotOf(ticket).store(ticket);
  // A signal between the two: the directory was finished when it came, and
  // the program, which sees the mark, puts it in place.
  return true;
}

bool isConverted(Ticket ticket) noexcept {
  return ticket != 0 && slotOf(ticket).load() == ticket;
}

bool deferExit(int signalNumber) noexcept {
  if (exitSignal.load() != 0) return true;  // already deferred: the first counts
  exitSignal.store(signalNumber);
  return isConverted(directoryInTurn.load());
}

int deferredExitSignal() noexcept {
  return exitSignal.load();
}

}  // namespace lumov
