// A signal that ends the run (SIGINT, SIGTERM, SIGHUP) keeps the work finished
// before it: while the directory in turn has been converted to its end but not
// yet put in place, the host's handler only notes the signal, and the program
// ends as the signal would once that directory, and every one after it that
// was converted before the signal came, is in place. At any other moment the
// handler ends the run at once. Lock-free: the handler and the threads that
// convert directories read and write these concurrently.
#pragma once

#include <atomic>

namespace lumov {

// The program's thread: the flag that tells whether the directory in turn is
// converted to its end (nullptr: no directory is in turn). The flag lives
// until another is named.
void nameDirectoryInTurn(const std::atomic<bool>* converted) noexcept;
// Any thread: the directory is converted to its end, unless a signal that ends
// the run came first, after which nothing more counts as finished. True when it
// counts.
bool markConverted(std::atomic<bool>& converted) noexcept;

// The handler: whether the signal waits for finished work, and if so notes it.
bool holdExitSignal(int signalNumber) noexcept;
// The program's thread: the signal held, 0 when none came.
int heldExitSignal() noexcept;

}  // namespace lumov
