#include "platform/exit_signals.h"

#include <errno.h>
#include <pthread.h>
#include <unistd.h>

#include "platform/deferred_exit.h"
#include "platform/pending_temporaries.h"
#include "platform/terminal_output.h"
#include "platform/threads.h"

namespace lumov {

SignalShared signalShared;

namespace {

static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free &&
              std::atomic<const Screen*>::is_always_lock_free);

// A terminal that hangs up ends the run as the hang-up signal does.
constexpr int hangUpStatus = 128 + SIGHUP;

constexpr int exitSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGABRT};
constexpr std::size_t exitSignalCount = sizeof exitSignals / sizeof exitSignals[0];
struct sigaction previousActions[exitSignalCount];
struct sigaction previousStopAction;
// The terminal's own signals: a new size, and a continue after a stop.
constexpr int redrawSignals[] = {SIGWINCH, SIGCONT};
struct sigaction previousRedrawActions[2];
// The timer of a wait on a file (terminal_output.h).
struct sigaction previousTimerAction;

// The signals that wait for the directory in turn to be put in place.
bool keepsFinishedWork(int signalNumber) {
  return signalNumber == SIGINT || signalNumber == SIGTERM || signalNumber == SIGHUP;
}

void restoreTerminalFromSignal() {
  if (signalShared.rawKeyboard) tcsetattr(STDIN_FILENO, TCSANOW, &signalShared.savedTermios);
  if (signalShared.drawing) {
    const int shown = signalShared.releaseInUse.load(std::memory_order_acquire);
    writeAll(STDOUT_FILENO, signalShared.release[shown], signalShared.releaseLength[shown]);
  }
}

// The signal's own effect (end or stop), as if no handler had been set; returns
// the mask that holds the signal alone.
sigset_t raiseWithDefaultAction(int signalNumber) {
  struct sigaction defaultAction {};
  defaultAction.sa_handler = SIG_DFL;
  sigemptyset(&defaultAction.sa_mask);
  sigaction(signalNumber, &defaultAction, nullptr);
  sigset_t mask;
  sigemptyset(&mask);
  sigaddset(&mask, signalNumber);
  pthread_sigmask(SIG_UNBLOCK, &mask, nullptr);
  raise(signalNumber);
  return mask;
}

void writeExitFrame() {
  const Screen* screen = signalShared.screen.load(std::memory_order_acquire);
  const int log = signalShared.logDescriptor;
  if (log >= 0 && screen) {
    std::size_t length =
        formatScreenLogFrame(signalShared.frame, *screen, "exit", signalShared.glyphs);
    writeAll(log, signalShared.frame, length);
  }
}

// Once, whoever comes first: the exit frame (when the screen is not being
// changed meanwhile) and the terminal given back. Then nothing written aside
// stays.
void giveBack(bool withExitFrame) {
  if (signalShared.armed.exchange(false, std::memory_order_acq_rel)) {
    if (withExitFrame) writeExitFrame();
    restoreTerminalFromSignal();  // fails harmlessly on a terminal that is gone
  }
  // An interrupted listing leaves the old one as it was and nothing beside it.
  removeTemporaryFilesFromSignal();
}

// The process's own end: the signal's default action, status 129 for a hang-up.
[[noreturn]] void exitBySignal(int signalNumber) {
  if (signalNumber == SIGHUP) _exit(hangUpStatus);
  raiseWithDefaultAction(signalNumber);
  _exit(128 + signalNumber);  // not reached: each of these signals ends the process
}

void handleExitSignal(int signalNumber) {
  const int savedErrno = errno;
  if (!onProgramThread()) {
    // A thread that works beside the program's (an abort there): the program's
    // thread goes on meanwhile, changing the screen and the files, so the run
    // ends at once, without reading the screen.
    giveBack(false);
    exitBySignal(signalNumber);
  }
  // A directory converted to its end is put in place first; the program then
  // ends as this signal would.
  if (keepsFinishedWork(signalNumber) && deferExit(signalNumber)) {
    errno = savedErrno;
    return;
  }
  giveBackAndExitBySignal(signalNumber);
}

void handleRedrawSignal(int signalNumber) {
  const int savedErrno = errno;
  if (signalNumber == SIGWINCH) {
    signalShared.sizeChanged.store(true);
  } else {
    signalShared.redrawNeeded.store(true);
  }
  wakeWait();
  errno = savedErrno;
}

// A wait on a file gives way, so that the host's calls look for a redraw
// before they make the call again (system_calls.cpp).
void handleWaitTimer(int) {}

// Ctrl-Z: give the terminal back while stopped, take it again on continuing.
void handleStop(int) {
  const int savedErrno = errno;
  if (signalShared.armed.load(std::memory_order_acquire)) restoreTerminalFromSignal();
  sigset_t mask = raiseWithDefaultAction(SIGTSTP);
  // Continued.
  pthread_sigmask(SIG_BLOCK, &mask, nullptr);
  struct sigaction action {};
  sigemptyset(&action.sa_mask);
  action.sa_handler = handleStop;
  action.sa_flags = SA_RESTART;
  sigaction(SIGTSTP, &action, nullptr);
  if (signalShared.armed.load(std::memory_order_acquire)) {
    if (signalShared.rawKeyboard) tcsetattr(STDIN_FILENO, TCSANOW, &signalShared.rawTermios);
    signalShared.redrawNeeded.store(true);
    wakeWait();
  }
  errno = savedErrno;
}

}  // namespace

sigset_t blockExitSignals() {
  sigset_t mask, previous;
  sigemptyset(&mask);
  for (int s : exitSignals) sigaddset(&mask, s);
  sigaddset(&mask, SIGTSTP);
  pthread_sigmask(SIG_BLOCK, &mask, &previous);
  return previous;
}

void restoreSignalMask(const sigset_t& mask) {
  pthread_sigmask(SIG_SETMASK, &mask, nullptr);
}

void setReleaseBytes(const std::string& bytes) {
  const sigset_t mask = blockExitSignals();
  const int next = 1 - signalShared.releaseInUse.load(std::memory_order_relaxed);
  signalShared.releaseLength[next] =
      bytes.copy(signalShared.release[next], sizeof signalShared.release[next]);
  signalShared.releaseInUse.store(next, std::memory_order_release);
  restoreSignalMask(mask);
}

void installSignalHandlers(bool drawing) {
  struct sigaction action {};
  sigemptyset(&action.sa_mask);
  for (int s : exitSignals) sigaddset(&action.sa_mask, s);
  action.sa_handler = handleExitSignal;
  for (std::size_t i = 0; i < exitSignalCount; ++i) {
    sigaction(exitSignals[i], nullptr, &previousActions[i]);
    if (previousActions[i].sa_handler != SIG_IGN) sigaction(exitSignals[i], &action, nullptr);
  }
  sigaction(SIGTSTP, nullptr, &previousStopAction);
  for (std::size_t i = 0; i < 2; ++i)
    sigaction(redrawSignals[i], nullptr, &previousRedrawActions[i]);
  sigaction(SIGALRM, nullptr, &previousTimerAction);
  if (!drawing) return;
  if (previousStopAction.sa_handler == SIG_DFL) {
    struct sigaction stop {};
    stop.sa_handler = handleStop;
    stop.sa_flags = SA_RESTART;
    sigemptyset(&stop.sa_mask);
    sigaction(SIGTSTP, &stop, nullptr);
  }
  // Without SA_RESTART: an open or a read that waits on a named pipe returns,
  // and the host's calls redraw before they make it again (system_calls.cpp);
  // so does the timer of such a wait.
  struct sigaction redraw {};
  redraw.sa_handler = handleRedrawSignal;
  redraw.sa_flags = 0;
  sigemptyset(&redraw.sa_mask);
  for (int s : redrawSignals) sigaction(s, &redraw, nullptr);
  redraw.sa_handler = handleWaitTimer;
  sigaction(SIGALRM, &redraw, nullptr);
}

void restoreSignalHandlers() {
  for (std::size_t i = 0; i < exitSignalCount; ++i) {
    sigaction(exitSignals[i], &previousActions[i], nullptr);
  }
  sigaction(SIGTSTP, &previousStopAction, nullptr);
  for (std::size_t i = 0; i < 2; ++i)
    sigaction(redrawSignals[i], &previousRedrawActions[i], nullptr);
  sigaction(SIGALRM, &previousTimerAction, nullptr);
}

void wakeWait() noexcept {
  const int descriptor = signalShared.wakeDescriptor.load();
  char byte = 0;
  if (descriptor >= 0 && write(descriptor, &byte, 1) < 0) {
    // Full: a wake-up is pending anyway.
  }
}

void giveBackAndExitBySignal(int signalNumber) noexcept {
  giveBack(true);
  exitBySignal(signalNumber);
}

}  // namespace lumov
