#include "platform/posix_host.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>

#include "platform/deferred_exit.h"
#include "platform/exit_signals.h"
#include "platform/keyboard_input.h"
#include "platform/pending_temporaries.h"
#include "platform/screen_log.h"
#include "platform/terminal_output.h"
#include "platform/threads.h"

namespace lumov {

PosixHost::PosixHost(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (i > 1) commandLine_ += ' ';
    commandLine_ += argv[i];
  }
}

PosixHost::~PosixHost() {
  if (!started_ || finished_) return;
  const sigset_t mask = blockExitSignals();
  signalShared.armed = false;
  releaseKeyboard();
  releaseTerminalOutput();
  if (logDescriptor_ >= 0) close(logDescriptor_);
  signalShared.logDescriptor = -1;
  signalShared.screen = nullptr;
  restoreSignalHandlers();
  stopKeyboard();
  restoreSignalMask(mask);
}

void PosixHost::start() {
  started_ = true;
  nameProgramThread();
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
    logDescriptor_ = open(logName, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  }
  startTerminalOutput();
  signalShared.logDescriptor = logDescriptor_;
  fillGlyphTable(signalShared.glyphs);
  startKeyboard(drawsOnTerminal());
  installSignalHandlers(drawsOnTerminal());
  // What the handlers read is written before they may see it armed.
  signalShared.armed.store(true, std::memory_order_release);
  restoreSignalMask(mask);
  clearTerminal();
}

void PosixHost::finish(const Screen& finalScreen, const std::vector<std::string>& failureLines) {
  const sigset_t mask = blockExitSignals();
  signalShared.armed = false;
  if (logDescriptor_ >= 0) {
    writeAll(logDescriptor_, screenLogFrame(finalScreen, "exit"));
    close(logDescriptor_);
    logDescriptor_ = -1;
    signalShared.logDescriptor = -1;
  }
  if (drawsOnTerminal()) {
    drawScreenNow(finalScreen);
  } else {
    writePlainScreen(finalScreen, false);
  }
  releaseKeyboard();
  releaseTerminalOutput();
  std::string errors;
  for (const std::string& line : failureLines) errors += "lumov: " + line + "\n";
  if (!errors.empty()) writeAll(STDERR_FILENO, errors);
  finished_ = true;
  if (started_) restoreSignalHandlers();
  stopKeyboard();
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
  signalShared.screen.store(&screen, std::memory_order_release);
  drawScreenWhenDue(screen);
}

// Before a wait on a file that may not answer at once: the screen shows what
// is awaited.
void PosixHost::showNow(const Screen& screen) {
  if (!onProgramThread()) return;
  signalShared.screen.store(&screen, std::memory_order_release);
  showScreenNow();
}

// A change waits when nothing would show it: without a terminal only the
// screen log sees the screen (its exit frame whenever a signal comes), and a
// terminal is drawn at most so many times a second. A change that waits
// counts as one.
bool PosixHost::looksAtChanges() {
  if (logDescriptor_ >= 0) return true;
  return drawingDue();
}

void PosixHost::screenEvent(const Screen& screen, const char* event) {
  signalShared.screen.store(&screen, std::memory_order_release);
  if (logDescriptor_ >= 0) writeAll(logDescriptor_, screenLogFrame(screen, event));
  if (strcmp(event, "key") != 0) return;
  if (drawsOnTerminal()) {
    drawScreenNow(screen);
  } else {
    writePlainScreen(screen, true);
  }
}

std::string PosixHost::readKeystroke(bool wait) {
  if (wait) showScreenNow();
  return nextKeystroke(wait);
}

void PosixHost::soundBell() {
  if (drawsOnTerminal()) writeAll(STDOUT_FILENO, "\a", 1);
  if (logDescriptor_ >= 0) writeAll(logDescriptor_, "=== beep\n", 9);
}

void PosixHost::nameWorkInTurn(std::uint32_t work, bool finished) noexcept {
  lumov::nameWorkInTurn(work, finished);
}

void PosixHost::noteWorkFinished(std::uint32_t work) noexcept {
  lumov::noteWorkFinished(work);
}

int PosixHost::deferredExitSignal() noexcept {
  return lumov::deferredExitSignal();
}

// A signal deferred while finished work was put in place ends the run now, as its
// handler would have: the terminal first shows the screen of the exit frame.
void PosixHost::endBySignal(int signalNumber) {
  sigset_t all;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, nullptr);
  const Screen* screen = signalShared.screen.load(std::memory_order_acquire);
  if (signalShared.armed && screen != nullptr) drawScreenNow(*screen);
  giveBackAndExitBySignal(signalNumber);
}

int PosixHost::roomForFilesWrittenAside() {
  return temporaryRoom();
}

// The processors this process may run on, not all the machine has; a few
// threads are enough to keep up with the disk.
int PosixHost::spareProcessors() {
  constexpr int mostUseful = 8;
  return std::min(usableProcessors() - 1, mostUseful);
}

bool PosixHost::startThread(void (*work)()) {
  return startThreadWithSignalsBlocked(work);
}

void PosixHost::joinThreads() {
  joinStartedThreads();
}

}  // namespace lumov
