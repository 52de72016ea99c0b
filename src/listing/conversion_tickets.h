// A signal that ends the run (SIGINT, SIGTERM, SIGHUP) keeps the work finished
// before it: while the directory in turn has been converted to its end but not
// yet put in place, the host defers the signal, and the pass ends as the
// signal would once that directory, and every one after it that was converted
// before the signal came, is in place. At any other moment the signal ends
// the run at once.
//
// Each conversion of a directory takes a ticket, in order. Whether it is
// converted is kept here by its ticket, in storage that lives as long as the
// process, and the host is told which ticket is in turn and when it is
// converted (Host::nameWorkInTurn, noteWorkFinished): the host's handler
// never looks at anything a conversion owns. Lock-free: the program's thread
// and the workers read and write these concurrently, and so does the handler
// what the host keeps of them.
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

}  // namespace lumov
