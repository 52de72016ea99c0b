/*
 * Draws the 80x25 grid on a Windows console, reads keystrokes from the console or from redirected
 * input, and keeps an optional log of screens. One state object holds the handles, the saved
 * console modes and the last screen drawn, so that a drawing sends only what changed unless the
 * window's size or position did. The start function must run before the others, since it fills in
 * the handles and modes they use. A run ends either through the finishing function or through the
 * signal exit, which may run on the console's event thread; both log an exit frame and put the
 * console modes back under the same lock.
 */
#include "platform/windows/windows_console.h"

#include <windows.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "foundation/host.h"
#include "platform/deferred_exit.h"
#include "platform/pending_temporaries.h"
#include "platform/screen_log.h"
#include "platform/terminal.h"
#include "platform/windows/windows_text.h"

namespace lumov {

namespace {

// Whole milliseconds, so 1000 / 60 gives 16.
constexpr ULONGLONG drawIntervalMilliseconds = 1000 / 60;
// How often a wait for a key looks at the console's size: a resize sends no
// event that can be relied on.
constexpr DWORD sizePollMilliseconds = 50;

struct ConsoleState {
  HANDLE output = INVALID_HANDLE_VALUE;
  HANDLE input = INVALID_HANDLE_VALUE;
  HANDLE log = INVALID_HANDLE_VALUE;
  bool drawing = false;          // standard output is a console
  bool virtualTerminal = false;  // which takes control sequences
  bool colour = true;
  bool consoleInput = false;  // standard input is a console
  bool inputExhausted = false;
  // The modes found at the start, put back on release because the console outlives the program and
  // its shell uses it next.
  DWORD savedOutputMode = 0;
  DWORD savedInputMode = 0;
  // The size the last drawing used, 0 by 0 when it could not be read; terminalWindow then gives
  // the whole grid.
  int rows = 0;
  int columns = 0;
  // What the console holds now, against which the next drawing is compared; it means nothing until
  // shownValid is set.
  Screen shown;
  TerminalWindow shownWindow;
  bool shownValid = false;
  ULONGLONG lastDraw = 0;
  // Set once and never cleared: after it, drawConsoleNow draws nothing and a second release does
  // nothing.
  bool released = false;
  // Output and log are written by the program's thread and, on the way out,
  // by the console's event thread, which then keeps it locked for good.
  std::recursive_mutex lock;
  // The address of the program's own screen, not a copy, so that the event thread can log it; that
  // screen must stay alive as long as an event may come.
  std::atomic<const Screen*> screen{nullptr};
  // Set by the first thread that ends the run by a signal; it keeps a second one from doing so as
  // well.
  std::atomic<bool> ending{false};
};

ConsoleState console;

// Writes at most 1 MiB a call and goes on after a short write. A failure, or a call that writes
// nothing, drops the rest instead of looping. With no log open the handle is invalid and nothing
// happens.
void writeHandle(HANDLE handle, const char* data, std::size_t size) {
  while (size > 0 && handle != INVALID_HANDLE_VALUE) {
    DWORD written = 0;
    const DWORD chunk = size > (1u << 20) ? (1u << 20) : static_cast<DWORD>(size);
    if (!WriteFile(handle, data, chunk, &written, nullptr) || written == 0) return;
    data += written;
    size -= written;
  }
}

// Goes through UTF-16 and WriteConsoleW, so that the glyphs do not depend on the console's code
// page. The size counts UTF-16 units, not bytes, at most 8192 a call.
void writeConsoleText(const std::string& utf8) {
  const std::wstring wide = wideFromUtf8(utf8);
  const wchar_t* data = wide.data();
  std::size_t size = wide.size();
  while (size > 0) {
    DWORD written = 0;
    const DWORD chunk = size > 8192 ? 8192 : static_cast<DWORD>(size);
    if (!WriteConsoleW(console.output, data, chunk, &written, nullptr) || written == 0) return;
    data += written;
    size -= written;
  }
}

// The console's window size; false when it cannot be told.
bool readConsoleSize(int& rows, int& columns) {
  CONSOLE_SCREEN_BUFFER_INFO information;
  if (!GetConsoleScreenBufferInfo(console.output, &information)) return false;
  // The window's edges are inclusive: Top 0 and Bottom 24 make 25 rows. The buffer behind it may
  // be much taller, so its own size is not used.
  rows = information.srWindow.Bottom - information.srWindow.Top + 1;
  columns = information.srWindow.Right - information.srWindow.Left + 1;
  return true;
}

// Whether the size changed since the last drawing: the whole window is then
// drawn again.
bool sizeChanged() {
  int rows = 0;
  int columns = 0;
  if (!readConsoleSize(rows, columns)) rows = columns = 0;
  if (rows == console.rows && columns == console.columns) return false;
  console.rows = rows;
  console.columns = columns;
  return true;
}

// Without control sequences: the window's cells written with their colours
// (the console's attribute bits are the PC's: blue 1, green 2, red 4, bright 8).
void drawWithConsoleCalls(const Screen& screen, const TerminalWindow& window) {
  const int rows = shownRows(window);
  const int columns = window.columns < screenColumns ? window.columns : screenColumns;
  if (rows <= 0 || columns <= 0) return;
  std::vector<CHAR_INFO> cells(static_cast<std::size_t>(rows * columns));
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < columns; ++c) {
      // firstRow counts from 1 and the cells from 0: with firstRow 11, r = 0 reads cells[10], the
      // grid's row 11.
      const Cell& cell = screen.cells[window.firstRow - 1 + r][c];
      CHAR_INFO& shown = cells[static_cast<std::size_t>(r * columns + c)];
      shown.Char.UnicodeChar = glyphOfCp437(cell.character);
      // Only the low four bits are the foreground; bit 16, which means blinking, is dropped.
      // Without colour every cell is 7, light grey on black.
      shown.Attributes = console.colour ? static_cast<WORD>(cell.colour & 15) : 7;
    }
  }
  SMALL_RECT area{0, 0, static_cast<SHORT>(columns - 1), static_cast<SHORT>(rows - 1)};
  CONSOLE_SCREEN_BUFFER_INFO information;
  // The cells go where the window stands in the scroll-back buffer, not to the buffer's top, which
  // may be out of sight.
  if (GetConsoleScreenBufferInfo(console.output, &information)) {
    area.Top = information.srWindow.Top;
    area.Left = information.srWindow.Left;
    area.Bottom = static_cast<SHORT>(area.Top + rows - 1);
    area.Right = static_cast<SHORT>(area.Left + columns - 1);
  }
  const COORD top = area.Top == 0 ? COORD{0, 0} : COORD{area.Left, area.Top};
  WriteConsoleOutputW(console.output, cells.data(),
                      COORD{static_cast<SHORT>(columns), static_cast<SHORT>(rows)}, COORD{0, 0},
                      &area);
  const int cursorRow = screen.row - window.firstRow;
  // Column 81 stands for a full line and is shown in column 80, index 79; a narrower window then
  // pulls it to its own last column.
  int cursorColumn = (screen.column > screenColumns ? screenColumns : screen.column) - 1;
  if (cursorColumn >= columns) cursorColumn = columns - 1;
  if (cursorRow >= 0 && cursorRow < rows) {
    SetConsoleCursorPosition(console.output, COORD{static_cast<SHORT>(top.X + cursorColumn),
                                                   static_cast<SHORT>(top.Y + cursorRow)});
  }
}

// The caller holds the lock.
void drawLocked(const Screen& screen) {
  // sizeChanged comes first because it stores the size used on the next line; after shownValid in
  // this test it would be skipped at the first drawing.
  const bool unknown = sizeChanged() || !console.shownValid;
  const TerminalWindow window = terminalWindow(console.rows, console.columns, screen.row);
  if (console.virtualTerminal) {
    std::string bytes;
    // A moved window shows other grid rows in the same places, so comparing with the last screen
    // would leave old rows behind.
    if (unknown || window != console.shownWindow) {
      bytes = terminalClearBytes() + renderScreen(nullptr, screen, window, console.colour);
    } else {
      bytes = renderScreen(&console.shown, screen, window, console.colour);
    }
    if (!bytes.empty()) writeConsoleText(bytes);
  } else {
    drawWithConsoleCalls(screen, window);
  }
  console.shown = screen;
  console.shownWindow = window;
  console.shownValid = true;
  console.lastDraw = GetTickCount64();
}

// The caller holds the lock. The cursor is moved below the grid before the modes go back, since
// the release bytes need control sequences still switched on.
void releaseLocked() {
  if (console.released) return;
  console.released = true;
  if (console.drawing) {
    const TerminalWindow window = terminalWindow(console.rows, console.columns, 1);
    if (console.virtualTerminal) {
      writeConsoleText(terminalReleaseBytes(window));
    } else {
      SetConsoleTextAttribute(console.output, 7);
      CONSOLE_SCREEN_BUFFER_INFO information;
      if (GetConsoleScreenBufferInfo(console.output, &information)) {
        const SHORT below = static_cast<SHORT>(information.srWindow.Top + shownRows(window));
        SetConsoleCursorPosition(console.output, COORD{0, below});
        writeConsoleText("\r\n");
      }
    }
    SetConsoleMode(console.output, console.savedOutputMode);
  }
  if (console.consoleInput) SetConsoleMode(console.input, console.savedInputMode);
}

// Ctrl-C and Ctrl-Break are SIGINT (2), closing the console a hang-up (1), a
// log-off or shut-down SIGTERM (15). A signal that waits for finished work is
// only deferred; the program's thread ends the run.
BOOL WINAPI onConsoleEvent(DWORD event) {
  int signalNumber = 15;
  if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) signalNumber = 2;
  if (event == CTRL_CLOSE_EVENT) signalNumber = 1;
  // TRUE keeps the system's default handler, which would end the process, from running. The other
  // path does not return.
  if (deferExit(signalNumber)) return TRUE;
  giveBackAndExitBySignal(signalNumber);
}

std::string byteKey(bool wait) {
  if (console.inputExhausted) return "";
  // An empty pipe that is still open gives "" and may be asked again. When the peek fails, as on a
  // closed pipe, the read below fails too and marks the input as ended.
  if (!wait && GetFileType(console.input) == FILE_TYPE_PIPE) {
    DWORD available = 0;
    if (PeekNamedPipe(console.input, nullptr, 0, nullptr, &available, nullptr) && available == 0) {
      return "";
    }
  }
  char byte = 0;
  DWORD got = 0;
  if (!ReadFile(console.input, &byte, 1, &got, nullptr) || got == 0) {
    console.inputExhausted = true;
    return "";
  }
  return std::string(1, byte);
}

bool isModifier(WORD key) {
  return key == VK_SHIFT || key == VK_CONTROL || key == VK_MENU || key == VK_CAPITAL ||
         key == VK_NUMLOCK || key == VK_SCROLL || key == VK_LWIN || key == VK_RWIN;
}

// The keystroke of one input event, "" for any other event.
std::string keystrokeOf(const INPUT_RECORD& record) {
  if (record.EventType != KEY_EVENT || !record.Event.KeyEvent.bKeyDown) return "";
  const KEY_EVENT_RECORD& key = record.Event.KeyEvent;
  if (key.uChar.UnicodeChar != 0) return cp437FromWide(std::wstring(1, key.uChar.UnicodeChar));
  if (isModifier(key.wVirtualKeyCode)) return "";
  // A key without a character becomes two bytes, zero and its scan code, as on the PC: the up
  // arrow gives 0 and 0x48.
  return std::string{'\0', static_cast<char>(key.wVirtualScanCode)};
}

void redrawIfResized() {
  const Screen* screen = console.screen.load(std::memory_order_acquire);
  std::lock_guard<std::recursive_mutex> locked(console.lock);
  int rows = 0;
  int columns = 0;
  // The size is only compared here, not stored: drawLocked must still find it changed to draw in
  // full.
  if (!readConsoleSize(rows, columns)) return;
  if (screen != nullptr && (rows != console.rows || columns != console.columns))
    drawLocked(*screen);
}

// Events that are not keystrokes are consumed and passed over, so without waiting the loop ends at
// the first keystroke or an empty queue. A console that can no longer be read ends the run as a
// hang-up.
std::string consoleKey(bool wait) {
  for (;;) {
    DWORD count = 0;
    if (!GetNumberOfConsoleInputEvents(console.input, &count)) giveBackAndExitBySignal(1);
    if (count == 0) {
      if (!wait) return "";
      // The wait is cut into slices of 50 ms, so a resize is noticed while no key comes.
      const DWORD waited = WaitForSingleObject(console.input, sizePollMilliseconds);
      if (waited == WAIT_FAILED) giveBackAndExitBySignal(1);
      redrawIfResized();
      continue;
    }
    INPUT_RECORD record;
    DWORD got = 0;
    if (!ReadConsoleInputW(console.input, &record, 1, &got)) giveBackAndExitBySignal(1);
    if (got == 0) continue;
    if (record.EventType == WINDOW_BUFFER_SIZE_EVENT) redrawIfResized();
    std::string keystroke = keystrokeOf(record);
    if (!keystroke.empty()) return keystroke;
  }
}

// GetConsoleMode fails on files and pipes, which makes it the test; the mode it yields is the one
// put back later.
bool isConsole(HANDLE handle, DWORD& mode) {
  return handle != INVALID_HANDLE_VALUE && handle != nullptr && GetConsoleMode(handle, &mode);
}

}  // namespace

void startConsole() {
  console.output = GetStdHandle(STD_OUTPUT_HANDLE);
  console.input = GetStdHandle(STD_INPUT_HANDLE);
  const std::string term = environmentValue("TERM");
  console.drawing = isConsole(console.output, console.savedOutputMode) && term != "dumb";
  console.colour = environmentValue("NO_COLOR").empty();
  if (console.drawing) {
    // A console that refuses this mode is drawn with console calls instead.
    console.virtualTerminal =
        SetConsoleMode(console.output, console.savedOutputMode | ENABLE_PROCESSED_OUTPUT |
                                           ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
    sizeChanged();
  }
  // The console's keyboard is the program's only while the screen is on it.
  console.consoleInput = console.drawing && isConsole(console.input, console.savedInputMode);
  if (console.consoleInput) {
    // Line input and echo are left out, so each key arrives at once and unseen; processed input
    // keeps Ctrl-C an event for the handler.
    SetConsoleMode(console.input, ENABLE_PROCESSED_INPUT | ENABLE_WINDOW_INPUT);
  }
  const std::string logName = environmentValue("LUMOV_SCREEN_LOG");
  if (!logName.empty()) {
    console.log = CreateFileW(wideFromUtf8(logName).c_str(), GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  }
  SetConsoleCtrlHandler(onConsoleEvent, TRUE);
  if (console.drawing && console.virtualTerminal) writeConsoleText(terminalClearBytes());
}

bool drawsOnConsole() {
  return console.drawing;
}

void noteScreen(const Screen& screen) {
  console.screen.store(&screen, std::memory_order_release);
}

void drawConsoleNow(const Screen& screen) {
  if (!console.drawing) return;
  // released is tested under the lock, since the event thread may release the console while this
  // one waits.
  std::lock_guard<std::recursive_mutex> locked(console.lock);
  if (!console.released) drawLocked(screen);
}

void drawConsoleWhenDue(const Screen& screen) {
  if (consoleDrawingDue()) drawConsoleNow(screen);
}

bool consoleDrawingDue() {
  return console.drawing && GetTickCount64() - console.lastDraw >= drawIntervalMilliseconds;
}

void writePlainConsoleScreen(const Screen& screen, bool page) {
  std::string text = plainScreenText(screen);
  if (page) text += "\f\n";
  std::lock_guard<std::recursive_mutex> locked(console.lock);
  writeHandle(console.output, text.data(), text.size());
}

bool writesScreenLog() {
  return console.log != INVALID_HANDLE_VALUE;
}

void writeScreenLogFrame(const Screen& screen, const char* event) {
  if (writesScreenLog()) writeScreenLog(screenLogFrame(screen, event));
}

void writeScreenLog(const std::string& bytes) {
  std::lock_guard<std::recursive_mutex> locked(console.lock);
  writeHandle(console.log, bytes.data(), bytes.size());
}

void writeStandardError(const std::string& bytes) {
  std::lock_guard<std::recursive_mutex> locked(console.lock);
  writeHandle(GetStdHandle(STD_ERROR_HANDLE), bytes.data(), bytes.size());
}

void ringConsoleBell() {
  if (!console.drawing) return;
  std::lock_guard<std::recursive_mutex> locked(console.lock);
  writeConsoleText("\a");
}

std::string nextConsoleKeystroke(bool wait) {
  if (console.consoleInput) return consoleKey(wait);
  // A console keyboard while the screen is elsewhere is never read.
  DWORD mode;
  if (isConsole(console.input, mode)) return "";
  return byteKey(wait);
}

// Takes the lock again in the functions it calls, which the recursive mutex allows. The exit frame
// is written before the log closes, and the invalid handle turns later log writes into nothing.
void finishConsole(const Screen& finalScreen) {
  std::lock_guard<std::recursive_mutex> locked(console.lock);
  writeScreenLogFrame(finalScreen, "exit");
  if (console.log != INVALID_HANDLE_VALUE) CloseHandle(console.log);
  console.log = INVALID_HANDLE_VALUE;
  if (console.drawing) {
    drawLocked(finalScreen);
  } else {
    writePlainConsoleScreen(finalScreen, false);
  }
  releaseLocked();
  SetConsoleCtrlHandler(onConsoleEvent, FALSE);
}

void giveBackAndExitBySignal(int signalNumber) noexcept {
  if (console.ending.exchange(true)) {
    for (;;) Sleep(INFINITE);  // another thread is ending the run
  }
  // Locked for good: nothing more is drawn or logged after the exit frame.
  console.lock.lock();
  const Screen* screen = console.screen.load(std::memory_order_acquire);
  try {
    // Building the frame may run out of memory; an exception leaving this noexcept function would
    // end the process before the console is given back.
    if (screen != nullptr) writeScreenLogFrame(*screen, "exit");
  } catch (...) {
  }
  releaseLocked();
  removeTemporaryFilesFromSignal();
  // The exit code follows the shells' custom for signals: Ctrl-C gives 128 + 2 = 130. No
  // destructors run, so the temporary files are removed just before.
  TerminateProcess(GetCurrentProcess(), static_cast<UINT>(128 + signalNumber));
  for (;;) Sleep(INFINITE);
}

}  // namespace lumov
