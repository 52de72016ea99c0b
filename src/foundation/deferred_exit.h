// A signal that ends the run (SIGINT, SIGTERM, SIGHUP) keeps the work finished
// before it: while the directory in turn has been converted to its end but not
// yet put in place, the host's handler only defers the signal, and the program
// ends as the signal would once that directory, and every one after it that
// was converted before the signal came, is in place. At any other moment the
// handler ends the run at once. Lock-free: the handler and the threads that
// convert directories read and write these concurrently.
//
// Each conversion of a directory takes a ticket, in order, and whether it is
// converted is kept here by its ticket, in storage that lives as long as the
// process: the handler never looks at anything a conversion owns, so nothing
// has to outlive its work for the handler's sake.
#pragma once

#include <cstdint>

namespace lumov {

// 0 is no ticket.
using Ticket = std::uint32_t;

// The program's thread: a ticket after every one taken before.
Ticket takeTicket() noexcept;
// The program's thread: the conversion of the directory in turn (0: none).
void nameDirectoryInTurn(Ticket ticket) noexcept;
// Any thread: that conversion is converted to its end, unless a signal that
// ends the run came first, after which nothing more counts as finished. True
// when it counts.
bool markConverted(Ticket ticket) noexcept;
// Whether it was marked converted.
bool isConverted(Ticket ticket) noexcept;

// The handler: whether the signal waits for finished work, and if so defers it.
bool deferExit(int signalNumber) noexcept;
// The program's thread: the signal deferred, 0 when none came.
int deferredExitSignal() noexcept;

}  // namespace lumov
