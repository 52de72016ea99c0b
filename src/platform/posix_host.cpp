#include "platform/posix_host.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <atomic>

#include "foundation/cp437.h"
#include "platform/keyboard.h"
#include "platform/pending_temporaries.h"
#include "platform/screen_log.h"
#include "platform/terminal.h"

namespace lumov {

namespace {

constexpr long drawIntervalNanoseconds = 1'000'000'000 / 60;
// Bytes of one escape sequence arrive together; a lone ESC is followed by silence.
constexpr int escapeTimeoutMilliseconds = 100;

void writeAll(int descriptor, const char* data, std::size_t size) {
  while (size > 0) {
    ssize_t written = write(descriptor, data, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      return;  // nothing sensible to do about a screen or log that cannot be written
    }
    data += written;
    size -= static_cast<std::size_t>(written);
  }
}

void writeAll(int descriptor, const std::string& bytes) {
  writeAll(descriptor, bytes.data(), bytes.size());
}

long monotonicNanoseconds() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * 1'000'000'000L + now.tv_nsec;
}

// What a signal handler may touch: set up in start, read-only afterwards except
// for the flags, so the handler needs no allocation and no lock.
struct ExitState {
  volatile sig_atomic_t armed = 0;
  volatile sig_atomic_t redrawNeeded = 0;
  bool rawKeyboard = false;
  termios savedTermios{};
  termios rawTermios{};
  bool drawing = false;
  int logDescriptor = -1;
  const Screen* volatile screen = nullptr;
  GlyphTable glyphs{};
  char frame[screenLogFrameCapacity];
  char release[64];
  std::size_t releaseLength = 0;
};

ExitState exitState;

constexpr int exitSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGABRT};
constexpr std::size_t exitSignalCount = sizeof exitSignals / sizeof exitSignals[0];
struct sigaction previousActions[exitSignalCount];
struct sigaction previousStopAction;

void restoreTerminalFromSignal() {
  if (exitState.rawKeyboard) tcsetattr(STDIN_FILENO, TCSANOW, &exitState.savedTermios);
  if (exitState.drawing) writeAll(STDOUT_FILENO, exitState.release, exitState.releaseLength);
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
  sigprocmask(SIG_UNBLOCK, &mask, nullptr);
  raise(signalNumber);
  return mask;
}

void handleExitSignal(int signalNumber) {
  int savedErrno = errno;
  if (exitState.armed) {
    std::atomic_signal_fence(std::memory_order_acquire);
    exitState.armed = 0;
    const Screen* screen = exitState.screen;
    if (exitState.logDescriptor >= 0 && screen) {
      std::size_t length = formatScreenLogFrame(exitState.frame, *screen, "exit", exitState.glyphs);
      writeAll(exitState.logDescriptor, exitState.frame, length);
    }
    restoreTerminalFromSignal();
  }
  // An interrupted listing leaves the old one as it was and nothing beside it.
  removeTemporaryFilesFromSignal();
  raiseWithDefaultAction(signalNumber);
  errno = savedErrno;
}

// Ctrl-Z: give the terminal back while stopped, take it again on continuing.
void handleStop(int) {
  int savedErrno = errno;
  const bool armed = exitState.armed;
  std::atomic_signal_fence(std::memory_order_acquire);
  if (armed) restoreTerminalFromSignal();
  sigset_t mask = raiseWithDefaultAction(SIGTSTP);
  // Continued.
  sigprocmask(SIG_BLOCK, &mask, nullptr);
  struct sigaction action {};
  sigemptyset(&action.sa_mask);
  action.sa_handler = handleStop;
  action.sa_flags = SA_RESTART;
  sigaction(SIGTSTP, &action, nullptr);
  if (exitState.armed) {
    if (exitState.rawKeyboard) tcsetattr(STDIN_FILENO, TCSANOW, &exitState.rawTermios);
    exitState.redrawNeeded = 1;
  }
  errno = savedErrno;
}

}  // namespace

struct TerminalState {
  bool drawing = false;  // standard output is a terminal
  bool colour = true;
  int logDescriptor = -1;
  Screen shown;  // what the terminal shows, once shownValid
  bool shownValid = false;
  long lastDraw = 0;
  std::string pendingInput;
  bool inputExhausted = false;
  bool started = false;
  bool finished = false;
};

namespace {

void drawNow(TerminalState& t, const Screen& screen) {
  if (exitState.redrawNeeded) {
    exitState.redrawNeeded = 0;
    t.shownValid = false;
  }
  std::string bytes = renderScreen(t.shownValid ? &t.shown : nullptr, screen, t.colour);
  writeAll(STDOUT_FILENO, bytes);
  t.shown = screen;
  t.shownValid = true;
  t.lastDraw = monotonicNanoseconds();
}

// Reads what standard input has within the timeout (-1: no limit). False when
// nothing came; the end of input is remembered.
bool readInput(TerminalState& t, int timeoutMilliseconds) {
  for (;;) {
    pollfd input{STDIN_FILENO, POLLIN, 0};
    int ready = poll(&input, 1, timeoutMilliseconds);
    if (ready < 0 && errno == EINTR) continue;
    if (ready == 0) return false;
    char buffer[256];
    ssize_t got = ready < 0 ? -1 : read(STDIN_FILENO, buffer, sizeof buffer);
    if (got < 0 && (errno == EINTR || (errno == EAGAIN && ready > 0))) continue;
    if (got <= 0) {
      t.inputExhausted = true;
      return false;
    }
    t.pendingInput.append(buffer, static_cast<std::size_t>(got));
    return true;
  }
}

void installSignalHandlers() {
  struct sigaction action {};
  action.sa_handler = handleExitSignal;
  sigemptyset(&action.sa_mask);
  for (int s : exitSignals) sigaddset(&action.sa_mask, s);
  for (std::size_t i = 0; i < exitSignalCount; ++i) {
    sigaction(exitSignals[i], nullptr, &previousActions[i]);
    // A signal the caller ignores (a background job's SIGINT) stays ignored.
    if (previousActions[i].sa_handler != SIG_IGN) sigaction(exitSignals[i], &action, nullptr);
  }
  sigaction(SIGTSTP, nullptr, &previousStopAction);
  if (exitState.rawKeyboard && previousStopAction.sa_handler == SIG_DFL) {
    struct sigaction stop {};
    stop.sa_handler = handleStop;
    stop.sa_flags = SA_RESTART;
    sigemptyset(&stop.sa_mask);
    sigaction(SIGTSTP, &stop, nullptr);
  }
}

void restoreSignalHandlers() {
  for (std::size_t i = 0; i < exitSignalCount; ++i) {
    sigaction(exitSignals[i], &previousActions[i], nullptr);
  }
  sigaction(SIGTSTP, &previousStopAction, nullptr);
}

// Holds back the signals whose handlers read the exit state; the mask before.
sigset_t blockExitSignals() {
  sigset_t mask, previous;
  sigemptyset(&mask);
  for (int s : exitSignals) sigaddset(&mask, s);
  sigaddset(&mask, SIGTSTP);
  sigprocmask(SIG_BLOCK, &mask, &previous);
  return previous;
}

void restoreSignalMask(const sigset_t& mask) {
  sigprocmask(SIG_SETMASK, &mask, nullptr);
}

// Keyboard modes as they were, attributes reset, the cursor below the screen.
void releaseTerminal(TerminalState& t) {
  if (exitState.rawKeyboard) tcsetattr(STDIN_FILENO, TCSANOW, &exitState.savedTermios);
  exitState.rawKeyboard = false;
  if (t.drawing) writeAll(STDOUT_FILENO, terminalReleaseBytes());
}

}  // namespace

PosixHost::PosixHost(int argc, char** argv) : terminal_(std::make_unique<TerminalState>()) {
  for (int i = 1; i < argc; ++i) {
    if (i > 1) commandLine_ += ' ';
    commandLine_ += argv[i];
  }
}

PosixHost::~PosixHost() {
  TerminalState& t = *terminal_;
  if (!t.started || t.finished) return;
  const sigset_t mask = blockExitSignals();
  exitState.armed = 0;
  releaseTerminal(t);
  if (t.logDescriptor >= 0) close(t.logDescriptor);
  exitState.logDescriptor = -1;
  exitState.screen = nullptr;
  restoreSignalHandlers();
  restoreSignalMask(mask);
}

void PosixHost::start() {
  TerminalState& t = *terminal_;
  t.started = true;
  // No exit signal until the handlers are armed, so that none can leave the
  // terminal raw with nobody to restore it.
  const sigset_t mask = blockExitSignals();
  // A file-size limit then fails the write (reported as a full disk) instead of
  // killing the run unreported.
  signal(SIGXFSZ, SIG_IGN);
  // A screen log or output whose reader has gone is a write failure to ignore,
  // not the end of the run.
  signal(SIGPIPE, SIG_IGN);
  const char* logName = getenv("LUMOV_SCREEN_LOG");
  if (logName && *logName) {
    t.logDescriptor = open(logName, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  }
  const char* term = getenv("TERM");
  t.drawing = isatty(STDOUT_FILENO) && !(term && strcmp(term, "dumb") == 0);
  const char* noColour = getenv("NO_COLOR");
  t.colour = !(noColour && *noColour);

  exitState.drawing = t.drawing;
  exitState.logDescriptor = t.logDescriptor;
  fillGlyphTable(exitState.glyphs);
  // CAN first: a signal may cut a control sequence short.
  std::string release = "\x18" + terminalReleaseBytes();
  exitState.releaseLength = release.copy(exitState.release, sizeof exitState.release);

  if (isatty(STDIN_FILENO) && tcgetpgrp(STDIN_FILENO) != getpgrp()) {
    // A background job may not take the keyboard (the shell would stop it), so
    // it runs unattended: no keys, and a wait returns at once.
    t.inputExhausted = true;
  } else if (isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &exitState.savedTermios) == 0) {
    termios raw = exitState.savedTermios;
    // Keystrokes one at a time, unechoed, Enter as CR; ISIG stays so Ctrl-C interrupts.
    raw.c_lflag &= ~(ECHO | ICANON | IEXTEN);
    raw.c_iflag &= ~(ICRNL | INLCR | IGNCR | IXON);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    exitState.rawTermios = raw;
    exitState.rawKeyboard = tcsetattr(STDIN_FILENO, TCSANOW, &raw) == 0;
  }
  installSignalHandlers();
  // What the handlers read is written before they may see it armed.
  std::atomic_signal_fence(std::memory_order_release);
  exitState.armed = 1;
  restoreSignalMask(mask);
  // Home and erase below: the 80 x 25 grid is drawn from the top-left corner.
  if (t.drawing) writeAll(STDOUT_FILENO, "\x1b[0m\x1b[H\x1b[J", 10);
}

void PosixHost::finish(const Screen& finalScreen, const std::string& failureLine) {
  TerminalState& t = *terminal_;
  const sigset_t mask = blockExitSignals();
  exitState.armed = 0;
  if (t.logDescriptor >= 0) {
    writeAll(t.logDescriptor, screenLogFrame(finalScreen, "exit"));
    close(t.logDescriptor);
    t.logDescriptor = -1;
    exitState.logDescriptor = -1;
  }
  if (t.drawing) {
    drawNow(t, finalScreen);
  } else {
    writeAll(STDOUT_FILENO, plainScreenText(finalScreen));
  }
  releaseTerminal(t);
  if (!failureLine.empty()) writeAll(STDERR_FILENO, "lumov: " + textToUtf8(failureLine) + "\n");
  t.finished = true;
  if (t.started) restoreSignalHandlers();
  restoreSignalMask(mask);
}

std::string PosixHost::environmentValue(const std::string& name) {
  const char* value = getenv(name.c_str());
  return value ? value : "";
}

std::string PosixHost::commandLineText() {
  return commandLine_;
}

ClockReading PosixHost::clockReading() {
  timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  tm local;
  localtime_r(&now.tv_sec, &local);
  ClockReading reading;
  reading.year = local.tm_year + 1900;
  reading.month = local.tm_mon + 1;
  reading.day = local.tm_mday;
  reading.hour = local.tm_hour;
  reading.minute = local.tm_min;
  reading.second = local.tm_sec > 59 ? 59 : local.tm_sec;  // a leap second
  reading.hundredths = static_cast<int>(now.tv_nsec / 10'000'000);
  return reading;
}

void PosixHost::screenChanged(const Screen& screen) {
  TerminalState& t = *terminal_;
  exitState.screen = &screen;
  if (!t.drawing) return;
  if (monotonicNanoseconds() - t.lastDraw >= drawIntervalNanoseconds) drawNow(t, screen);
}

void PosixHost::screenEvent(const Screen& screen, const char* event) {
  TerminalState& t = *terminal_;
  exitState.screen = &screen;
  if (t.logDescriptor >= 0) writeAll(t.logDescriptor, screenLogFrame(screen, event));
  if (t.drawing && strcmp(event, "key") == 0) drawNow(t, screen);
}

std::string PosixHost::readKeystroke(bool wait) {
  TerminalState& t = *terminal_;
  if (wait && t.drawing && exitState.screen) drawNow(t, *exitState.screen);
  for (;;) {
    if (!t.pendingInput.empty()) {
      DecodedKey key{1, t.pendingInput.substr(0, 1)};
      if (exitState.rawKeyboard) {
        key = decodeKey(t.pendingInput, t.inputExhausted);
        // The rest of an escape sequence follows at once, or it is a lone ESC.
        while (key.length == 0) {
          bool more = readInput(t, escapeTimeoutMilliseconds);
          key = decodeKey(t.pendingInput, !more);
        }
      }
      t.pendingInput.erase(0, key.length);
      return key.keystroke;
    }
    if (t.inputExhausted || !readInput(t, wait ? -1 : 0)) return "";
  }
}

void PosixHost::soundBell() {
  TerminalState& t = *terminal_;
  if (t.drawing) writeAll(STDOUT_FILENO, "\a", 1);
  if (t.logDescriptor >= 0) writeAll(t.logDescriptor, "=== beep\n", 9);
}

}  // namespace lumov
