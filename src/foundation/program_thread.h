// State that only the program's own thread may touch (its open text files,
// the listings it puts in place): debug builds check every use.
#pragma once

namespace lumov {

// The calling thread is the program's: called once, before any other thread starts.
void noteProgramThread() noexcept;
bool onProgramThread() noexcept;

#ifdef NDEBUG
inline void checkProgramThread() noexcept {}
#else
// Ends the process with a message when called from another thread.
void checkProgramThread() noexcept;
#endif

}  // namespace lumov
