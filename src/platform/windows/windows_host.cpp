/*
 * Connects the program's host interface to Windows, mostly by handing each call to the console,
 * thread and exit functions of the platform. The command line is fixed at construction, while
 * environment and clock are read afresh on each call. Screens are noted before they are drawn, and
 * key events draw at once where other changes wait until drawing is due.
 */
#include "platform/windows/windows_host.h"

#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <algorithm>
#include <cstring>

#include "platform/deferred_exit.h"
#include "platform/pending_temporaries.h"
#include "platform/threads.h"
#include "platform/windows/windows_console.h"
#include "platform/windows/windows_text.h"

namespace lumov {

namespace {

// The arguments as Windows has them, in UTF-16, as code page 437 texts.
std::string commandLineFromWindows() {
  int count = 0;
  LPWSTR* arguments = CommandLineToArgvW(GetCommandLineW(), &count);
  // An empty result sends the constructor to argv instead.
  if (arguments == nullptr) return "";
  std::string line;
  // Argument 0 is the program's name and is left out. The rest are joined by one blank, so the
  // quotes and spacing of the original line are lost: "/Q1"   /H becomes /Q1 /H.
  for (int i = 1; i < count; ++i) {
    if (i > 1) line += ' ';
    line += cp437FromWide(arguments[i]);
  }
  // The array and its strings are one block, freed only after the last argument has been
  // converted.
  LocalFree(arguments);
  return line;
}

}  // namespace

WindowsHost::WindowsHost(int argc, char** argv) {
  commandLine_ = commandLineFromWindows();
  // This is also true when no arguments were given; argc is then 1 and the loop adds nothing.
  if (commandLine_.empty()) {
    for (int i = 1; i < argc; ++i) {
      if (i > 1) commandLine_ += ' ';
      commandLine_ += argv[i];
    }
  }
}

WindowsHost::~WindowsHost() = default;

void WindowsHost::start() {
  started_ = true;
  nameProgramThread();
  startConsole();
}

void WindowsHost::finish(const Screen& finalScreen, const std::vector<std::string>& failureLines) {
  // The console is finished first, so the failure lines are written after the final screen has
  // been handled.
  finishConsole(finalScreen);
  std::string errors;
  for (const std::string& line : failureLines) errors += "lumov: " + line + "\n";
  if (!errors.empty()) writeStandardError(errors);
  finished_ = true;
}

// As UTF-8: the values the program reads from its environment are host
// paths and words of ASCII.
std::string WindowsHost::environmentValue(const std::string& name) {
  const std::wstring wideName = wideFromUtf8(name);
  // The first call gives the size with the closing null, the second the length without it: for
  // "AB" 3, then 2. An unset variable gives 0 and so reads as "".
  const DWORD size = GetEnvironmentVariableW(wideName.c_str(), nullptr, 0);
  if (size == 0) return "";
  std::wstring value(size, L'\0');
  const DWORD length = GetEnvironmentVariableW(wideName.c_str(), value.data(), size);
  // A length that no longer fits means the value grew between the two calls; the buffer is then
  // not usable.
  if (length == 0 || length >= size) return "";
  value.resize(length);
  return utf8FromWide(value);
}

std::string WindowsHost::commandLineText() {
  return commandLine_;
}

ClockReading WindowsHost::clockReading() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  ClockReading reading;
  reading.year = now.wYear;
  reading.month = now.wMonth;
  reading.day = now.wDay;
  reading.hour = now.wHour;
  reading.minute = now.wMinute;
  reading.second = now.wSecond > 59 ? 59 : now.wSecond;
  // Milliseconds 0 to 999 become 0 to 99, cut and not rounded: 987 gives 98.
  reading.hundredths = now.wMilliseconds / 10;
  return reading;
}

void WindowsHost::screenChanged(const Screen& screen) {
  noteScreen(screen);
  drawConsoleWhenDue(screen);
}

void WindowsHost::showNow(const Screen& screen) {
  // On another thread the screen is neither noted nor drawn.
  if (!onProgramThread()) return;
  noteScreen(screen);
  drawConsoleNow(screen);
}

bool WindowsHost::looksAtChanges() {
  return writesScreenLog() || consoleDrawingDue();
}

void WindowsHost::screenEvent(const Screen& screen, const char* event) {
  noteScreen(screen);
  writeScreenLogFrame(screen, event);
  // Other events only reach the note and the log.
  if (std::strcmp(event, "key") != 0) return;
  if (drawsOnConsole()) {
    drawConsoleNow(screen);
  } else {
    writePlainConsoleScreen(screen, true);
  }
}

std::string WindowsHost::readKeystroke(bool wait) {
  return nextConsoleKeystroke(wait);
}

void WindowsHost::soundBell() {
  ringConsoleBell();
  if (writesScreenLog()) writeScreenLog("=== beep\n");
}

void WindowsHost::nameWorkInTurn(std::uint32_t work, bool finished) noexcept {
  // The qualifier is needed: the member hides the free function of the same name, and without it
  // the call would recurse.
  lumov::nameWorkInTurn(work, finished);
}

void WindowsHost::noteWorkFinished(std::uint32_t work) noexcept {
  lumov::noteWorkFinished(work);
}

int WindowsHost::deferredExitSignal() noexcept {
  return lumov::deferredExitSignal();
}

// A signal deferred while finished work was put in place ends the run now: the
// console first shows the screen of the exit frame.
void WindowsHost::endBySignal(int signalNumber) {
  giveBackAndExitBySignal(signalNumber);
}

int WindowsHost::roomForFilesWrittenAside() {
  return temporaryRoom();
}

int WindowsHost::spareProcessors() {
  constexpr int mostUseful = 8;
  // usableProcessors gives at least 1, so the result runs from 0 to 8: one processor leaves 0 to
  // spare, four leave 3, sixteen are held to 8.
  return std::min(usableProcessors() - 1, mostUseful);
}

bool WindowsHost::startThread(void (*work)()) {
  return startThreadWithSignalsBlocked(work);
}

void WindowsHost::joinThreads() {
  joinStartedThreads();
}

}  // namespace lumov
