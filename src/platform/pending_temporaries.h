// The files written aside that a signal must remove, so that an interrupted run
// leaves nothing beside the listings. The program's thread, the threads that
// put listings in place and the signal handler share them without a lock.
#pragma once

#ifndef _WIN32
#include <signal.h>
#endif

#include <cstddef>
#include <string>

namespace lumov {

// Every signal blocked on the calling thread while it lives, so that a
// file is never created without being remembered.
class BlockedSignals {
 public:
  BlockedSignals();
  ~BlockedSignals();
  BlockedSignals(const BlockedSignals&) = delete;
  BlockedSignals& operator=(const BlockedSignals&) = delete;

 private:
#ifndef _WIN32
  sigset_t previous_;
#endif
};

// How many files can be remembered at once (Host::roomForFilesWrittenAside).
int temporaryRoom() noexcept;
// The length from which a path cannot be remembered.
std::size_t temporaryPathRoom() noexcept;
// A file written aside is created between these two, by any thread, and
// remembered before the second; false: the run is ending, create nothing.
bool beginCreatingTemporary() noexcept;
void endCreatingTemporary() noexcept;
// False when there is no room left, or the path is too long to keep: the
// caller must then not keep the file.
bool rememberTemporary(const std::string& path) noexcept;
void forgetTemporary(const std::string& path) noexcept;
// Removes every remembered file, once those being created are remembered,
// and lets no other be created; only calls that are safe in a signal handler.
void removeTemporaryFilesFromSignal() noexcept;

}  // namespace lumov
