#include "listing/conversion_tickets.h"

#include <atomic>

#include "foundation/host.h"
#include "listing/work_bounds.h"

namespace lumov {

namespace {

// The tickets the pass may still ask about are the one in turn and those
// taken after it: the directories ahead, each at most twice again in its
// turn (done again after a failure ahead, and once more after a shortage). A
// slot is reused only after far more tickets than that.
constexpr Ticket slots = 256;
static_assert(slots > 4 * (directoriesAhead + 1), "a slot reused while its ticket matters");

// The host names work by a number below 2^31 (host.h).
constexpr Ticket lastTicketToTake = 0x7fffffff;

// Each slot holds the last ticket of its slot marked converted.
std::atomic<Ticket> convertedTickets[slots];
Ticket lastTicket = 0;  // the program's thread's own

static_assert(std::atomic<Ticket>::is_always_lock_free, "read while other threads write");

std::atomic<Ticket>& slotOf(Ticket ticket) noexcept {
  return convertedTickets[ticket % slots];
}

}  // namespace

Ticket takeTicket() noexcept {
  lastTicket = lastTicket == lastTicketToTake ? 1 : lastTicket + 1;
  return lastTicket;
}

// Told converted at once when it is. The host is told again when it was
// marked meanwhile, after its note found another conversion in turn: each
// side writes before it reads the other's, so that one of them sees both.
void nameDirectoryInTurn(Ticket ticket) noexcept {
  host().nameWorkInTurn(ticket, isConverted(ticket));
  if (isConverted(ticket)) host().noteWorkFinished(ticket);
}

bool markConverted(Ticket ticket) noexcept {
  if (host().deferredExitSignal() != 0) return false;
  slotOf(ticket).store(ticket);
  // A signal before the host's note ends the run at once, as if it had come
  // first; one after it waits, and the program, which sees the mark, puts
  // the directory in place.
  host().noteWorkFinished(ticket);
  return true;
}

bool isConverted(Ticket ticket) noexcept {
  return ticket != 0 && slotOf(ticket).load() == ticket;
}

}  // namespace lumov
