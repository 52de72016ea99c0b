// What the program needs from the process's surroundings: environment, command
// line, clock, screen and keyboard, threads, and the signals that end a run.
// The files are the disk's (disk.h). Everything above this layer is host-free.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/clock.h"
#include "foundation/screen.h"

namespace lumov {

class Host {
 public:
  virtual ~Host() = default;

  virtual std::string environmentValue(const std::string& name) = 0;  // "" when unset
  virtual std::string commandLineText() = 0;  // the arguments joined by single blanks
  virtual ClockReading clockReading() = 0;

  // The grid changed; the host may draw it later (throttled).
  virtual void screenChanged(const Screen& screen) = 0;
  // The grid as it stands is to be on the terminal now, not throttled: the
  // program is about to wait on a file that may not answer at once.
  virtual void showNow(const Screen& screen) { screenChanged(screen); }
  // Whether the host would look at the grid were it to change now: when not,
  // a change soon written over (a running total) may wait until the next.
  virtual bool looksAtChanges() { return true; }
  // A moment of the screen log: "clear" (before clearing) or "key" (before a wait).
  virtual void screenEvent(const Screen& screen, const char* event) = 0;
  // One keystroke or "" when none; with wait, blocks until one comes, but returns
  // "" at once when input is exhausted.
  virtual std::string readKeystroke(bool wait) = 0;
  virtual void soundBell() = 0;

  // An ending signal that keeps finished work (SIGINT, SIGTERM, SIGHUP) is
  // deferred while the work in turn is finished but not yet made visible: the
  // program makes it visible, then ends the run (endBySignal). At any other
  // moment the signal ends the run at once. Work is named by a number below
  // 2^31 that the host only compares, 0 for none. The host's handler reads
  // what these write while they run: they neither lock nor allocate.
  //
  // The program's thread: the work now in turn, and whether it is finished.
  virtual void nameWorkInTurn(std::uint32_t work, bool finished) noexcept {
    (void)work;
    (void)finished;
  }
  // Any thread: that work is finished; nothing when another is in turn.
  virtual void noteWorkFinished(std::uint32_t work) noexcept { (void)work; }
  // Any thread: the ending signal deferred, 0 while none came.
  virtual int deferredExitSignal() noexcept { return 0; }
  // Ends the run as that signal, deferred while finished work was made
  // visible, would have ended it: the screen log's exit frame, the terminal
  // released, nothing written aside left behind. Never returns.
  [[noreturn]] virtual void endBySignal(int signalNumber);
  // How many files written aside the host can remember at once, to remove
  // them should a signal end the run: the program never writes more aside at
  // once. One, for the directory in turn, where no work is spread.
  virtual int roomForFilesWrittenAside() { return 1; }

  // How many threads may work beside the program's own without slowing it:
  // 0 when work is not to be spread.
  virtual int spareProcessors() { return 0; }
  // Runs work on a thread of its own, with every signal blocked (signals are the
  // program's to handle); false when no thread can be started. The thread
  // ends when work returns.
  virtual bool startThread(void (*work)()) {
    (void)work;
    return false;
  }
  // Waits for every thread started to end, and gives back what they held:
  // their stacks, and the heap's memory they leave free.
  virtual void joinThreads() {}
};

Host& host();
void setHost(Host& newHost);

// The environment variable of exactly that name, "" when unset.
std::string environmentValue(const std::string& name);
// The program's arguments joined by single blanks.
std::string commandLineText();

}  // namespace lumov
