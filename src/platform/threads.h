// The threads that work beside the program's own, started in one place: with
// every signal blocked, so that signals reach the program's thread alone, and on
// a heap they share. The program's thread is the one that started the host.
#pragma once

#include "foundation/program_thread.h"

namespace lumov {

// Runs work on a thread of its own, with every signal blocked; false when no
// thread can be started. The thread ends when work returns.
bool startThreadWithSignalsBlocked(void (*work)()) noexcept;
// The program's thread: waits for every thread started to end, and gives back
// what they held, their stacks and the heap's free memory.
void joinStartedThreads() noexcept;

// The processors this process may run on (its affinity mask, which taskset
// and cgroups' cpusets narrow, where the host has one); at least 1.
int usableProcessors() noexcept;

}  // namespace lumov
