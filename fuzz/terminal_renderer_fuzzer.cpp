// Fuzzes the renderer: an old frame, a new frame, a window and the colour flag
// from the input. Whatever they are, the output holds only the renderer's own
// control sequences and the UTF-8 of the glyphs, every cursor position lies in
// the window, and a test terminal that applies the old frame and then the
// change shows exactly the new frame's window, with nothing wrapped or
// scrolled.
//
// Input: flags (bit 0 colour, bit 1 an old frame, bit 2 a window taken as
// given instead of the one the size gives, bit 3 cursors as given), terminal
// rows, columns, first row, notice, the old and the new cursor (row, column),
// the count of edits of the old frame; then edits of 4 bytes (row, column,
// character, colour), those after the count on the new frame, which starts as
// a copy of the old.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "foundation/cp437.h"
#include "platform/terminal.h"
#include "support/terminal_emulator.h"

namespace {

using namespace lumov;

[[noreturn]] void fail(const char* what, const std::string& output, std::size_t at) {
  std::fprintf(stderr, "%s at byte %zu of %zu\n", what, at, output.size());
  std::abort();
}

bool readNumber(const std::string& s, std::size_t& i, int& value) {
  std::size_t start = i;
  value = 0;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9' && i - start < 6)
    value = value * 10 + (s[i++] - '0');
  return i > start && (i - start == 1 || s[start] != '0');
}

bool isForeground(int n) {
  return (n >= 30 && n <= 37) || (n >= 90 && n <= 97);
}

// Accepts exactly what the renderer sends: ESC[?25l, ESC[?25h, ESC[r;cH inside
// the terminal, ESC[0;f;40m, ESC[0;f;5;40m, ESC[7m, ESC[0m, and the UTF-8 of
// code page 437 glyphs; nothing below 32, no DEL, no C1 control.
void checkBytes(const std::string& out, const TerminalWindow& window) {
  const int rows = window.rows < 1 ? 1 : window.rows;
  const int columns = window.columns < 1 ? 1 : window.columns;
  std::size_t i = 0;
  while (i < out.size()) {
    unsigned char c = static_cast<unsigned char>(out[i]);
    if (c == 0x1b) {
      std::size_t at = i;
      if (out.compare(i, 6, "\x1b[?25l") == 0 || out.compare(i, 6, "\x1b[?25h") == 0) {
        i += 6;
        continue;
      }
      if (out.compare(i, 4, "\x1b[7m") == 0 || out.compare(i, 4, "\x1b[0m") == 0) {
        i += 4;
        continue;
      }
      if (i + 1 >= out.size() || out[i + 1] != '[') fail("ESC without [", out, at);
      i += 2;
      int a, b;
      if (out.compare(i, 2, "0;") == 0) {
        i += 2;
        if (!readNumber(out, i, a) || !isForeground(a)) fail("bad foreground", out, at);
        if (out.compare(i, 2, ";5") == 0) i += 2;
        if (out.compare(i, 4, ";40m") != 0) fail("bad attribute", out, at);
        i += 4;
        continue;
      }
      if (!readNumber(out, i, a) || i >= out.size() || out[i++] != ';' || !readNumber(out, i, b) ||
          i >= out.size() || out[i++] != 'H') {
        fail("unknown sequence", out, at);
      }
      if (a < 1 || b < 1 || a > rows || b > columns) fail("cursor outside the terminal", out, at);
      continue;
    }
    if (c < 0x20 || c == 0x7f) fail("control byte", out, i);
    std::size_t length = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : 0;
    if (length == 0 || i + length > out.size()) fail("bad UTF-8", out, i);
    for (std::size_t k = 1; k < length; ++k) {
      if ((static_cast<unsigned char>(out[i + k]) & 0xC0) != 0x80) fail("bad UTF-8", out, i);
    }
    if (length == 2 && c == 0xC2 && static_cast<unsigned char>(out[i + 1]) < 0xA0)
      fail("C1 control", out, i);
    i += length;
  }
}

struct Input {
  const uint8_t* data;
  std::size_t size;
  std::size_t at = 0;
  uint8_t next() { return at < size ? data[at++] : 0; }
};

void applyEdit(Screen& s, Input& in) {
  int row = in.next() % screenRows;
  int column = in.next() % screenColumns;
  uint8_t character = in.next();
  uint8_t colour = in.next() % 32;
  s.cells[row][column] = Cell{character, colour};
}

void setCursor(Screen& s, uint8_t row, uint8_t column, bool asGiven) {
  s.row = asGiven ? static_cast<int8_t>(row) : 1 + row % screenRows;
  s.column = asGiven ? static_cast<int8_t>(column) : 1 + column % (screenColumns + 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  Input in{data, size};
  const uint8_t flags = in.next();
  const bool colour = flags & 1, withOld = flags & 2, givenWindow = flags & 4,
             givenCursor = flags & 8;
  const uint8_t rows = in.next(), columns = in.next(), firstRow = in.next(), notice = in.next();
  const uint8_t oldRow = in.next(), oldColumn = in.next(), newRow = in.next(),
                newColumn = in.next();
  const int oldEdits = in.next();

  Screen before;
  for (int i = 0; i < oldEdits && in.at + 4 <= in.size; ++i) applyEdit(before, in);
  Screen after = before;
  while (in.at + 4 <= in.size) applyEdit(after, in);
  setCursor(before, oldRow, oldColumn, givenCursor);
  setCursor(after, newRow, newColumn, givenCursor);

  if (givenWindow) {
    // Any window at all: the bytes stay the renderer's own.
    TerminalWindow window{static_cast<int8_t>(rows), static_cast<int8_t>(columns),
                          static_cast<int8_t>(firstRow), (notice & 1) != 0};
    checkBytes(renderScreen(withOld ? &before : nullptr, after, window, colour), window);
    return 0;
  }

  // The window of a terminal of that size (up to 30 x 90: anything larger shows
  // the whole grid as 25 x 80 does), as the host draws it.
  const TerminalWindow window = terminalWindow(1 + rows % 30, 1 + columns % 90, after.row);
  TerminalEmulator terminal(window.rows, window.columns);
  std::string bytes = terminalClearBytes();
  if (withOld) {
    std::string first = renderScreen(nullptr, before, window, colour);
    checkBytes(first, window);
    bytes += first;
  }
  std::string change = renderScreen(withOld ? &before : nullptr, after, window, colour);
  checkBytes(change, window);
  terminal.feed(bytes + change);

  if (!terminal.clean()) {
    std::fprintf(stderr, "%s", terminal.problems().c_str());
    std::abort();
  }
  if (!showsWholeGrid(window) && terminal.bottomRightWritten) {
    std::fprintf(stderr, "bottom-right cell written\n");
    std::abort();
  }
  if (terminal.screenText() != windowText(gridText(after), window)) {
    std::fprintf(stderr, "the terminal does not show the new frame's window\n");
    std::abort();
  }
  const int shown = shownRows(window);
  const int shownColumns = window.columns < screenColumns ? window.columns : screenColumns;
  for (int r = 1; r <= shown; ++r) {
    for (int c = 1; c <= shownColumns; ++c) {
      if (!showsWholeGrid(window) && r == window.rows && c == window.columns) continue;
      const EmulatedCell& cell = terminal.cells[r - 1][c - 1];
      int expected = colour ? after.cells[window.firstRow + r - 2][c - 1].colour : -1;
      if (cell.colour != expected || cell.reverse) {
        std::fprintf(stderr, "wrong attribute at %d,%d\n", r, c);
        std::abort();
      }
    }
  }
  // The cursor is clamped into the window.
  const int cursorRow = std::clamp(after.row - window.firstRow + 1, 1, shown);
  const int cursorColumn = std::clamp(after.column, 1, shownColumns);
  if (terminal.row != cursorRow || terminal.column != cursorColumn || !terminal.cursorVisible) {
    std::fprintf(stderr, "cursor at %d,%d instead of %d,%d\n", terminal.row, terminal.column,
                 cursorRow, cursorColumn);
    std::abort();
  }
  // Released: nothing unknown, and with the notice nothing scrolls.
  terminal.feed(terminalReleaseBytes(window));
  if (!terminal.unexpected.empty() || terminal.wraps != 0 ||
      terminal.scrolls > (window.notice ? 0 : 1)) {
    std::fprintf(stderr, "release: %s", terminal.problems().c_str());
    std::abort();
  }
  return 0;
}
