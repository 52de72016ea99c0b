// The files written aside that a signal must remove, so that an interrupted run
// leaves nothing beside the listings.
#pragma once

#include <signal.h>

#include <string>

namespace lumov {

// Every signal held back while it lives, so that a file is never created
// without being remembered.
class SignalsHeld {
 public:
  SignalsHeld();
  ~SignalsHeld();
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t previous_;
};

void rememberTemporary(const std::string& path);
void forgetTemporary(const std::string& path);
// Removes every remembered file; only calls that are safe in a signal handler.
void removeTemporaryFilesFromSignal() noexcept;

}  // namespace lumov
