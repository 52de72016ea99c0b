#include "foundation/program_thread.h"

#include <cstdio>
#include <cstdlib>
#include <thread>

namespace lumov {

namespace {

std::thread::id programThread;  // none until noted: every thread counts as the program's

}  // namespace

void noteProgramThread() noexcept {
  programThread = std::this_thread::get_id();
}

bool onProgramThread() noexcept {
  return programThread == std::thread::id() || programThread == std::this_thread::get_id();
}

#ifndef NDEBUG
void checkProgramThread() noexcept {
  if (onProgramThread()) return;
  std::fputs("lumov: state of the program's thread touched by another\n", stderr);
  std::abort();
}
#endif

}  // namespace lumov
