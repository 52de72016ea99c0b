#include "platform/terminal_output.h"

#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

#include "platform/exit_signals.h"
#include "platform/terminal.h"
#include "platform/threads.h"

namespace lumov {

namespace {

constexpr long drawIntervalNanoseconds = 1'000'000'000 / 60;
// The console reports nearly every operation, millions in a large run: the
// clock is read only every so many of them.
constexpr int changesPerClockReading = 16;
// How often a wait on a file gives way, well within the tenth of a second a
// redraw may take.
constexpr long waitIntervalMicroseconds = 50'000;

// The program's thread's alone.
struct TerminalOutput {
  bool drawing = false;  // standard output is a terminal
  bool colour = true;
  int rows = 0;  // the terminal's size; 0: unknown
  int columns = 0;
  int releaseRows = -1;  // the size the signal handlers' release bytes are for
  int releaseColumns = -1;
  Screen shown;  // what the terminal shows, in shownWindow, once shownValid
  TerminalWindow shownWindow;
  bool shownValid = false;
  long lastDraw = 0;
  int changesUntilClock = 0;
  bool drawDue = false;  // drawingDue found it time to draw
};

TerminalOutput output;

long monotonicNanoseconds() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * 1'000'000'000L + now.tv_nsec;
}

void readTerminalSize() {
  winsize size{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0) {
    output.rows = size.ws_row;
    output.columns = size.ws_col;
  } else {
    output.rows = output.columns = 0;
  }
}

// What the handlers send on the way out depends on the terminal's size.
void prepareReleaseBytes() {
  if (output.rows == output.releaseRows && output.columns == output.releaseColumns) return;
  // CAN first: a signal may cut a control sequence short.
  std::string release(1, '\x18');
  release += terminalReleaseBytes(terminalWindow(output.rows, output.columns, 1));
  setReleaseBytes(release);
  output.releaseRows = output.rows;
  output.releaseColumns = output.columns;
}

void drawNow(const Screen& screen) {
  // After a new size or a stop the terminal holds anything: all of it is erased.
  // The size is read again after a stop too: nobody told the stopped program.
  const bool unknown = signalShared.sizeChanged || signalShared.redrawNeeded;
  if (unknown) {
    signalShared.sizeChanged = false;
    signalShared.redrawNeeded = false;
    readTerminalSize();
    prepareReleaseBytes();
  }
  const TerminalWindow window = terminalWindow(output.rows, output.columns, screen.row);
  const bool known = output.shownValid && !unknown && window == output.shownWindow;
  std::string bytes = unknown ? terminalClearBytes() : std::string();
  bytes += renderScreen(known ? &output.shown : nullptr, screen, window, output.colour);
  writeAll(STDOUT_FILENO, bytes);
  output.shown = screen;
  output.shownWindow = window;
  output.shownValid = true;
  output.lastDraw = monotonicNanoseconds();
}

}  // namespace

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

void startTerminalOutput() {
  const char* term = getenv("TERM");
  output.drawing = isatty(STDOUT_FILENO) && !(term && strcmp(term, "dumb") == 0);
  const char* noColour = getenv("NO_COLOR");
  output.colour = !(noColour && *noColour);
  signalShared.drawing = output.drawing;
  if (output.drawing) {
    readTerminalSize();
    prepareReleaseBytes();
  }
}

bool drawsOnTerminal() {
  return output.drawing;
}

void clearTerminal() {
  if (output.drawing) writeAll(STDOUT_FILENO, terminalClearBytes());
}

void drawScreenNow(const Screen& screen) {
  if (output.drawing) drawNow(screen);
}

void drawScreenWhenDue(const Screen& screen) {
  if (!output.drawing) return;
  if (output.drawDue) {
    output.drawDue = false;
    drawNow(screen);
    return;
  }
  if (--output.changesUntilClock > 0) return;
  output.changesUntilClock = changesPerClockReading;
  if (monotonicNanoseconds() - output.lastDraw >= drawIntervalNanoseconds) drawNow(screen);
}

bool drawingDue() {
  if (!output.drawing) return false;
  if (output.drawDue) return true;
  if (--output.changesUntilClock > 0) return false;
  output.changesUntilClock = changesPerClockReading;
  output.drawDue = monotonicNanoseconds() - output.lastDraw >= drawIntervalNanoseconds;
  return output.drawDue;
}

void showScreenNow() noexcept {
  if (!output.drawing || !onProgramThread()) return;
  const Screen* screen = signalShared.screen.load(std::memory_order_acquire);
  if (screen == nullptr) return;
  try {
    drawNow(*screen);
  } catch (...) {
    // Without the memory to draw it, the screen stays as it was shown.
  }
}

bool redrawIfAsked() noexcept {
  if (!output.drawing || !(signalShared.sizeChanged || signalShared.redrawNeeded)) return false;
  if (!onProgramThread() || signalShared.screen.load() == nullptr) return false;
  showScreenNow();
  return true;
}

WaitOnFile::WaitOnFile() noexcept {
  showScreenNow();
  // Only while the host has the signals: the timer's signal would end the run.
  if (!output.drawing || !signalShared.armed || !onProgramThread()) return;
  // The signal (SIGALRM) comes to the program's thread alone: the others block
  // every signal.
  itimerval every{};
  every.it_interval.tv_usec = waitIntervalMicroseconds;
  every.it_value.tv_usec = waitIntervalMicroseconds;
  interrupting_ = setitimer(ITIMER_REAL, &every, nullptr) == 0;
}

WaitOnFile::~WaitOnFile() {
  if (!interrupting_) return;
  const int savedErrno = errno;  // the call's failure is what counts
  itimerval none{};
  setitimer(ITIMER_REAL, &none, nullptr);
  errno = savedErrno;
}

void writePlainScreen(const Screen& screen, bool page) {
  // Each screen that waits for a key, then a line holding a form feed: the
  // pages of the help reach a file or a pager.
  writeAll(STDOUT_FILENO, page ? plainScreenText(screen) + "\f\n" : plainScreenText(screen));
}

void releaseTerminalOutput() {
  if (output.drawing) {
    writeAll(STDOUT_FILENO, terminalReleaseBytes(terminalWindow(output.rows, output.columns, 1)));
  }
}

}  // namespace lumov
