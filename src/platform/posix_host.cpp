#include "platform/posix_host.h"

#include <errno.h>
#include <fcntl.h>
#include <malloc.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "platform/keyboard.h"
#include "platform/pending_temporaries.h"
#include "platform/screen_log.h"
#include "platform/terminal.h"

namespace lumov {

namespace {

constexpr long drawIntervalNanoseconds = 1'000'000'000 / 60;
// The console reports nearly every operation, millions in a large run: the
// clock is read only every so many of them.
constexpr int changesPerClockReading = 16;
// A terminal that hangs up ends the run as the hang-up signal does.
constexpr int hangUpStatus = 128 + SIGHUP;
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
  volatile sig_atomic_t redrawNeeded = 0;  // continued: the terminal's content is unknown
  volatile sig_atomic_t sizeChanged = 0;
  volatile sig_atomic_t wakeDescriptor = -1;  // written to wake a wait for a key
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
// The terminal's own signals: a new size, and a continue after a stop.
constexpr int redrawSignals[] = {SIGWINCH, SIGCONT};
struct sigaction previousRedrawActions[2];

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

void writeExitFrame() {
  const Screen* screen = exitState.screen;
  if (exitState.logDescriptor >= 0 && screen) {
    std::size_t length = formatScreenLogFrame(exitState.frame, *screen, "exit", exitState.glyphs);
    writeAll(exitState.logDescriptor, exitState.frame, length);
  }
}

void handleExitSignal(int signalNumber) {
  int savedErrno = errno;
  if (exitState.armed) {
    std::atomic_signal_fence(std::memory_order_acquire);
    exitState.armed = 0;
    writeExitFrame();
    restoreTerminalFromSignal();
  }
  // An interrupted listing leaves the old one as it was and nothing beside it.
  removeTemporaryFilesFromSignal();
  raiseWithDefaultAction(signalNumber);
  errno = savedErrno;
}

// The end of a hang-up, from the signal or from the keyboard: what the exit
// signals do, then the hang-up's exit status. Only calls that are safe in a
// signal handler.
[[noreturn]] void endAsHangUp() noexcept {
  if (exitState.armed) {
    std::atomic_signal_fence(std::memory_order_acquire);
    exitState.armed = 0;
    writeExitFrame();
    restoreTerminalFromSignal();  // fails harmlessly on a terminal that is gone
  }
  removeTemporaryFilesFromSignal();
  _exit(hangUpStatus);
}

void handleHangUp(int) {
  endAsHangUp();
}

// Wakes a wait for a key, which then redraws; the pipe never blocks.
void wakeWait() {
  int descriptor = exitState.wakeDescriptor;
  char byte = 0;
  if (descriptor >= 0 && write(descriptor, &byte, 1) < 0) {
    // Full: a wake-up is pending anyway.
  }
}

void handleRedrawSignal(int signalNumber) {
  int savedErrno = errno;
  if (signalNumber == SIGWINCH) {
    exitState.sizeChanged = 1;
  } else {
    exitState.redrawNeeded = 1;
  }
  wakeWait();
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
    wakeWait();
  }
  errno = savedErrno;
}

}  // namespace

struct TerminalState {
  bool drawing = false;  // standard output is a terminal
  bool colour = true;
  bool terminalKeyboard = false;  // standard input is the terminal's keyboard, ours to read
  int logDescriptor = -1;
  int wakeDescriptor = -1;  // the reading end of the pipe that wakes a wait
  int rows = 0;             // the terminal's size; 0: unknown
  int columns = 0;
  int releaseRows = -1;  // the size the signal handlers' release bytes are for
  int releaseColumns = -1;
  Screen shown;  // what the terminal shows, in shownWindow, once shownValid
  TerminalWindow shownWindow;
  bool shownValid = false;
  long lastDraw = 0;
  int changesUntilClock = 0;
  bool drawDue = false;  // looksAtChanges found it time to draw
  std::string pendingInput;
  bool inputExhausted = false;
  bool started = false;
  bool finished = false;
};

namespace {

void readTerminalSize(TerminalState& t) {
  winsize size{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0) {
    t.rows = size.ws_row;
    t.columns = size.ws_col;
  } else {
    t.rows = t.columns = 0;
  }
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

// What the handlers send on the way out depends on the terminal's size.
void prepareReleaseBytes(TerminalState& t) {
  if (t.rows == t.releaseRows && t.columns == t.releaseColumns) return;
  // CAN first: a signal may cut a control sequence short.
  std::string release(1, '\x18');
  release += terminalReleaseBytes(terminalWindow(t.rows, t.columns, 1));
  const sigset_t mask = blockExitSignals();
  exitState.releaseLength = release.copy(exitState.release, sizeof exitState.release);
  restoreSignalMask(mask);
  t.releaseRows = t.rows;
  t.releaseColumns = t.columns;
}

void drawNow(TerminalState& t, const Screen& screen) {
  // After a new size or a stop the terminal holds anything: all of it is erased.
  // The size is read again after a stop too: nobody told the stopped program.
  const bool unknown = exitState.sizeChanged || exitState.redrawNeeded;
  if (unknown) {
    exitState.sizeChanged = 0;
    exitState.redrawNeeded = 0;
    readTerminalSize(t);
    prepareReleaseBytes(t);
  }
  const TerminalWindow window = terminalWindow(t.rows, t.columns, screen.row);
  const bool known = t.shownValid && !unknown && window == t.shownWindow;
  std::string bytes = unknown ? terminalClearBytes() : std::string();
  bytes += renderScreen(known ? &t.shown : nullptr, screen, window, t.colour);
  writeAll(STDOUT_FILENO, bytes);
  t.shown = screen;
  t.shownWindow = window;
  t.shownValid = true;
  t.lastDraw = monotonicNanoseconds();
}

// A resize or a continue asked for a redraw, from the normal course of the
// program: the handlers only set flags.
void redrawIfAsked(TerminalState& t) {
  if (t.drawing && exitState.screen && (exitState.sizeChanged || exitState.redrawNeeded)) {
    drawNow(t, *exitState.screen);
  }
}

void drainWakePipe(TerminalState& t) {
  char buffer[64];
  while (read(t.wakeDescriptor, buffer, sizeof buffer) > 0) {
  }
}

// The keyboard is gone: nothing is read any more, and no key is made up.
[[noreturn]] void endAfterHangUp() {
  sigset_t all;
  sigfillset(&all);
  sigprocmask(SIG_BLOCK, &all, nullptr);
  endAsHangUp();
}

// Reads what standard input has within the timeout (-1: no limit), redrawing
// meanwhile when the terminal asks for it. False when nothing came; the end of
// input is remembered. On the terminal's keyboard the end of input or a
// failure is a hang-up and ends the run.
bool readInput(TerminalState& t, int timeoutMilliseconds) {
  for (;;) {
    pollfd ready[2] = {{STDIN_FILENO, POLLIN, 0}, {t.wakeDescriptor, POLLIN, 0}};
    int count = poll(ready, t.wakeDescriptor >= 0 ? 2 : 1, timeoutMilliseconds);
    if (count < 0 && errno == EINTR) {
      redrawIfAsked(t);
      continue;
    }
    if (count == 0) return false;
    if (count > 0 && t.wakeDescriptor >= 0 && ready[1].revents != 0) {
      drainWakePipe(t);
      redrawIfAsked(t);
      if (ready[0].revents == 0) {
        if (timeoutMilliseconds == 0) return false;
        continue;
      }
    }
    char buffer[256];
    ssize_t got = count < 0 ? -1 : read(STDIN_FILENO, buffer, sizeof buffer);
    if (got < 0 && (errno == EINTR || (errno == EAGAIN && count > 0))) continue;
    if (got <= 0) {
      if (t.terminalKeyboard) endAfterHangUp();
      t.inputExhausted = true;
      return false;
    }
    t.pendingInput.append(buffer, static_cast<std::size_t>(got));
    return true;
  }
}

void installSignalHandlers(const TerminalState& t) {
  struct sigaction action {};
  sigemptyset(&action.sa_mask);
  for (int s : exitSignals) sigaddset(&action.sa_mask, s);
  for (std::size_t i = 0; i < exitSignalCount; ++i) {
    sigaction(exitSignals[i], nullptr, &previousActions[i]);
    action.sa_handler = exitSignals[i] == SIGHUP ? handleHangUp : handleExitSignal;
    // A signal the caller ignores (a background job's SIGINT, nohup's SIGHUP)
    // stays ignored.
    if (previousActions[i].sa_handler != SIG_IGN) sigaction(exitSignals[i], &action, nullptr);
  }
  sigaction(SIGTSTP, nullptr, &previousStopAction);
  for (std::size_t i = 0; i < 2; ++i)
    sigaction(redrawSignals[i], nullptr, &previousRedrawActions[i]);
  if (!t.drawing) return;
  if (previousStopAction.sa_handler == SIG_DFL) {
    struct sigaction stop {};
    stop.sa_handler = handleStop;
    stop.sa_flags = SA_RESTART;
    sigemptyset(&stop.sa_mask);
    sigaction(SIGTSTP, &stop, nullptr);
  }
  struct sigaction redraw {};
  redraw.sa_handler = handleRedrawSignal;
  redraw.sa_flags = SA_RESTART;
  sigemptyset(&redraw.sa_mask);
  for (int s : redrawSignals) sigaction(s, &redraw, nullptr);
}

void restoreSignalHandlers() {
  for (std::size_t i = 0; i < exitSignalCount; ++i) {
    sigaction(exitSignals[i], &previousActions[i], nullptr);
  }
  sigaction(SIGTSTP, &previousStopAction, nullptr);
  for (std::size_t i = 0; i < 2; ++i)
    sigaction(redrawSignals[i], &previousRedrawActions[i], nullptr);
}

// The pipe whose reading end a wait for a key polls beside the keyboard.
void openWakePipe(TerminalState& t) {
  int ends[2];
  if (pipe(ends) != 0) return;
  for (int end : ends) {
    fcntl(end, F_SETFD, FD_CLOEXEC);
    fcntl(end, F_SETFL, fcntl(end, F_GETFL) | O_NONBLOCK);
  }
  t.wakeDescriptor = ends[0];
  exitState.wakeDescriptor = ends[1];
}

void closeWakePipe(TerminalState& t) {
  int writing = exitState.wakeDescriptor;
  exitState.wakeDescriptor = -1;
  if (writing >= 0) close(writing);
  if (t.wakeDescriptor >= 0) close(t.wakeDescriptor);
  t.wakeDescriptor = -1;
}

// Keyboard modes as they were, attributes reset, the cursor below the screen.
void releaseTerminal(TerminalState& t) {
  if (exitState.rawKeyboard) tcsetattr(STDIN_FILENO, TCSANOW, &exitState.savedTermios);
  exitState.rawKeyboard = false;
  if (t.drawing)
    writeAll(STDOUT_FILENO, terminalReleaseBytes(terminalWindow(t.rows, t.columns, 1)));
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
  closeWakePipe(t);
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
  if (t.drawing) {
    readTerminalSize(t);
    prepareReleaseBytes(t);
    openWakePipe(t);
  }

  if (isatty(STDIN_FILENO) && (!t.drawing || tcgetpgrp(STDIN_FILENO) != getpgrp())) {
    // A screen that is not on the terminal leaves its keyboard alone: nobody
    // sees what it waits for. A background job may not take the keyboard (the
    // shell would stop it). Either runs unattended: no keys, and a wait returns
    // at once.
    t.inputExhausted = true;
  } else if (isatty(STDIN_FILENO)) {
    t.terminalKeyboard = true;
    if (tcgetattr(STDIN_FILENO, &exitState.savedTermios) == 0) {
      termios raw = exitState.savedTermios;
      // Keystrokes one at a time, unechoed, Enter as CR; ISIG stays so Ctrl-C interrupts.
      raw.c_lflag &= ~(ECHO | ICANON | IEXTEN);
      raw.c_iflag &= ~(ICRNL | INLCR | IGNCR | IXON);
      raw.c_cc[VMIN] = 1;
      raw.c_cc[VTIME] = 0;
      exitState.rawTermios = raw;
      exitState.rawKeyboard = tcsetattr(STDIN_FILENO, TCSANOW, &raw) == 0;
    }
  }
  installSignalHandlers(t);
  // What the handlers read is written before they may see it armed.
  std::atomic_signal_fence(std::memory_order_release);
  exitState.armed = 1;
  restoreSignalMask(mask);
  // Home and erase below: the grid is drawn from the top-left corner.
  if (t.drawing) writeAll(STDOUT_FILENO, terminalClearBytes());
}

void PosixHost::finish(const Screen& finalScreen, const std::vector<std::string>& failureLines) {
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
  std::string errors;
  for (const std::string& line : failureLines) errors += "lumov: " + line + "\n";
  if (!errors.empty()) writeAll(STDERR_FILENO, errors);
  t.finished = true;
  if (t.started) restoreSignalHandlers();
  closeWakePipe(t);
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
  if (t.drawDue) {
    t.drawDue = false;
    drawNow(t, screen);
    return;
  }
  if (--t.changesUntilClock > 0) return;
  t.changesUntilClock = changesPerClockReading;
  if (monotonicNanoseconds() - t.lastDraw >= drawIntervalNanoseconds) drawNow(t, screen);
}

// A change waits when nothing would show it: without a terminal only the
// screen log sees the screen (its exit frame whenever a signal comes), and a
// terminal is drawn at most so many times a second. A change that waits
// counts as one.
bool PosixHost::looksAtChanges() {
  TerminalState& t = *terminal_;
  if (t.logDescriptor >= 0) return true;
  if (!t.drawing) return false;
  if (t.drawDue) return true;
  if (--t.changesUntilClock > 0) return false;
  t.changesUntilClock = changesPerClockReading;
  t.drawDue = monotonicNanoseconds() - t.lastDraw >= drawIntervalNanoseconds;
  return t.drawDue;
}

void PosixHost::screenEvent(const Screen& screen, const char* event) {
  TerminalState& t = *terminal_;
  exitState.screen = &screen;
  if (t.logDescriptor >= 0) writeAll(t.logDescriptor, screenLogFrame(screen, event));
  if (strcmp(event, "key") != 0) return;
  if (t.drawing) {
    drawNow(t, screen);
  } else {
    // Each screen that waits for a key, then a line holding a form feed: the
    // pages of the help reach a file or a pager.
    writeAll(STDOUT_FILENO, plainScreenText(screen) + "\f\n");
  }
}

std::string PosixHost::readKeystroke(bool wait) {
  TerminalState& t = *terminal_;
  if (wait && t.drawing && exitState.screen) drawNow(t, *exitState.screen);
  for (;;) {
    if (!t.pendingInput.empty()) {
      DecodedKey key{1, t.pendingInput.substr(0, 1)};
      if (t.terminalKeyboard) {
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

// The processors this process may run on (taskset, cgroups' cpusets), not all
// the machine has; a few threads are enough to keep up with the disk.
int PosixHost::spareProcessors() {
  constexpr int mostUseful = 8;
  cpu_set_t allowed;
  if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return 0;
  return std::min(CPU_COUNT(&allowed) - 1, mostUseful);
}

bool PosixHost::startThread(void (*work)()) {
#ifdef M_ARENA_MAX
  // The threads share the program's heap: what they allocate is mostly one
  // directory's buffers, better reused by the next than kept by each thread.
  static const bool sharedHeap = mallopt(M_ARENA_MAX, 1) == 1;
  (void)sharedHeap;
#endif
  try {
    SignalsHeld held;
    std::thread(work).detach();
    return true;
  } catch (...) {
    return false;
  }
}

}  // namespace lumov
