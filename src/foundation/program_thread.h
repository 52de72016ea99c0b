// State that only the program's own thread may touch (its open text files,
// the listings it puts in place, the terminal): debug builds check every use,
// and the signal handlers ask which thread they run on.
#pragma once

namespace lumov {

// The calling thread is the program's: named once, by the thread that starts
// the host, before any other thread starts.
void nameProgramThread() noexcept;
// Whether the calling thread is the program's (true before one is named).
// Safe in a signal handler.
bool onProgramThread() noexcept;

#ifdef NDEBUG
inline void checkProgramThread() noexcept {}
#else
// Ends the process with a message when called from another thread.
void checkProgramThread() noexcept;
#endif

}  // namespace lumov
