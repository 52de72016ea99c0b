// The signals of a run on a POSIX host: those that end it (SIGINT, SIGTERM,
// SIGHUP, SIGQUIT, SIGABRT), a stop (Ctrl-Z) and a continue, and a new terminal
// size. On the way out the terminal is given back, the screen log gets its exit
// frame and nothing written aside is left behind. The handlers touch only what
// is here, set up by the program's thread with the signals blocked, so they need
// no allocation and no lock.
#pragma once

#include <signal.h>
#include <termios.h>

#include <atomic>
#include <cstddef>
#include <string>

#include "foundation/screen.h"
#include "platform/screen_log.h"

namespace lumov {

struct SignalShared {
  std::atomic<bool> armed{false};
  std::atomic<bool> redrawNeeded{false};  // continued: the terminal's content is unknown
  std::atomic<bool> sizeChanged{false};
  std::atomic<int> wakeDescriptor{-1};         // written to wake a wait for a key
  std::atomic<const Screen*> screen{nullptr};  // the grid the host was last given
  std::atomic<bool> rawKeyboard{false};        // the keyboard is in raw mode
  termios savedTermios{};                      // set at start
  termios rawTermios{};
  bool drawing = false;  // set at start
  std::atomic<int> logDescriptor{-1};
  GlyphTable glyphs{};
  char frame[screenLogFrameCapacity];
  // What gives the terminal back, for its present size. Two, so that a handler
  // on another thread never reads the one being written.
  char release[2][64];
  std::size_t releaseLength[2] = {};
  std::atomic<int> releaseInUse{0};
};
extern SignalShared signalShared;

// Blocks, on the calling thread, the signals whose handlers read the
// shared state; the mask before.
sigset_t blockExitSignals();
void restoreSignalMask(const sigset_t& mask);
// The bytes a handler sends to give the terminal back.
void setReleaseBytes(const std::string& bytes);

// Ignored signals stay ignored (a background job's SIGINT, nohup's SIGHUP).
// A stop, a continue and a new size are the program's only when it draws on a
// terminal; they interrupt a blocking call, so that a wait on a file redraws.
void installSignalHandlers(bool drawing);
void restoreSignalHandlers();

// Wakes a wait for a key, which then redraws; never blocks.
void wakeWait() noexcept;

// The end of a run by a signal that came or was deferred (deferred_exit.h), or by a
// terminal keyboard that hung up: the screen log's exit frame, the terminal
// given back, the files written aside removed, then the signal's own end,
// status 129 for a hang-up. Only calls that are safe in a signal handler.
[[noreturn]] void giveBackAndExitBySignal(int signalNumber) noexcept;

}  // namespace lumov
