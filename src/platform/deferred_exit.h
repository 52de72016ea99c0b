// An ending signal put off until the work in turn is made visible (Host's
// nameWorkInTurn, noteWorkFinished and deferredExitSignal, host.h). The
// handler (the POSIX signal handler, Windows's console event thread) and
// every thread that finishes work read and write these concurrently: each is
// one lock-free atomic, sequentially consistent, and nothing here allocates.
#pragma once

#include <cstdint>

namespace lumov {

// The program's thread: the work now in turn (0: none), and whether it is
// finished.
void nameWorkInTurn(std::uint32_t work, bool finished) noexcept;
// Any thread: that work is finished; nothing when another is in turn.
void noteWorkFinished(std::uint32_t work) noexcept;

// The handler: whether the signal waits for the work in turn, which is
// finished; if so the signal is deferred, and so is every later one.
bool deferExit(int signalNumber) noexcept;
// The signal deferred, 0 while none came.
int deferredExitSignal() noexcept;

}  // namespace lumov
