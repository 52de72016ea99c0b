// A signal that ends the run (SIGINT, SIGTERM, SIGHUP) keeps the work finished
// before it: while the directory in turn has been converted to its end but not
// yet put in place, the host's handler only notes the signal, and the program
// ends as the signal would once that directory, and every one after it that
// was converted before the signal came, is in place. At any other moment the
// handler ends the run at once. Lock-free: the handler and the threads that
// convert directories read and write these concurrently.
//
// Each conversion of a directory has a place in the order, and whether it is
// converted is kept here by its place, in storage that lives as long as the
// process: the handler never looks at anything a conversion owns, so nothing
// has to outlive its work for the handler's sake.
#pragma once

#include <cstdint>

namespace lumov {

// 0 is no place.
using OrderPlace = std::uint32_t;

// The program's thread: a place after every one taken before.
OrderPlace takeOrderPlace() noexcept;
// The program's thread: the conversion of the directory in turn (0: none).
void nameDirectoryInTurn(OrderPlace place) noexcept;
// Any thread: that conversion is converted to its end, unless a signal that
// ends the run came first, after which nothing more counts as finished. True
// when it counts.
bool markConverted(OrderPlace place) noexcept;
// Whether it was marked converted.
bool isConverted(OrderPlace place) noexcept;

// The handler: whether the signal waits for finished work, and if so notes it.
bool holdExitSignal(int signalNumber) noexcept;
// The program's thread: the signal held, 0 when none came.
int heldExitSignal() noexcept;

}  // namespace lumov
