/*
 * Turns the character grid into bytes for a terminal or into plain text, without doing any output
 * itself. A window is chosen from the terminal's size and the cursor's row, layoutOf turns it into
 * bounds that are certain to fit, and renderScreen sends the difference between two grids within
 * those bounds. The caller must pass as the old grid what the terminal really shows in the same
 * window, or nullptr, because unchanged cells are skipped on its word.
 */
#include "platform/terminal.h"

#include <algorithm>

#include "foundation/cp437.h"

namespace lumov {

namespace {

// IBM text colours in ANSI order: 1 is blue there, 4 is red.
constexpr int ansiForeground[16] = {30, 34, 32, 36, 31, 35, 33, 37, 90, 94, 92, 96, 91, 95, 93, 97};

// The higher digits go out first by recursion: 25 appends 2 and then 5. n must not be negative.
void appendNumber(std::string& out, int n) {
  if (n >= 10) appendNumber(out, n / 10);
  out += static_cast<char>('0' + n % 10);
}

void appendCursorAt(std::string& out, int row, int column) {
  out += "\x1b[";
  appendNumber(out, row);
  out += ';';
  appendNumber(out, column);
  out += 'H';
}

// The leading 0 resets everything, so blinking does not carry over from the colour before. The low
// four bits pick the colour and 16 or more adds blinking: 20 gives 0;31;5;40.
void appendAttribute(std::string& out, int colour) {
  out += "\x1b[0;";
  appendNumber(out, ansiForeground[colour & 15]);
  if (colour >= 16) out += ";5";
  out += ";40m";
}

bool sameCell(const Cell& a, const Cell& b, bool colour) {
  return a.character == b.character && (!colour || a.colour == b.colour);
}

// A window as drawn: any window given is made one that fits its terminal.
struct Layout {
  int rows = screenRows;
  int columns = screenColumns;
  bool whole = true;
  bool notice = false;
  int shownRows = screenRows;
  int shownColumns = screenColumns;
  int firstRow = 1;
};

// The notice needs a second row, so at least one grid row is always shown. For 15 rows of 60
// columns with the notice, 14 rows are shown and firstRow is held within 1 to 12, so that the last
// row shown never passes 25.
Layout layoutOf(const TerminalWindow& window) {
  Layout l;
  l.rows = std::max(window.rows, 1);
  l.columns = std::max(window.columns, 1);
  l.whole = l.rows >= screenRows && l.columns >= screenColumns;
  if (l.whole) return l;
  l.notice = window.notice && l.rows >= 2;
  l.shownRows = std::min(screenRows, l.rows - (l.notice ? 1 : 0));
  l.shownColumns = std::min(screenColumns, l.columns);
  l.firstRow = std::clamp(window.firstRow, 1, screenRows - l.shownRows + 1);
  return l;
}

// The terminal position of the grid's cursor.
void cursorPosition(const Layout& l, const Screen& s, int& row, int& column) {
  row = std::clamp(s.row - l.firstRow + 1, 1, l.shownRows);
  column = std::clamp(s.column, 1, l.shownColumns);
}

std::string noticeText(int rows, int columns) {
  std::string text = "Lumov needs 80x25; this terminal is ";
  appendNumber(text, columns);
  text += 'x';
  appendNumber(text, rows);
  return text;
}

}  // namespace

TerminalWindow terminalWindow(int rows, int columns, int cursorRow) {
  TerminalWindow window;
  if (rows <= 0 || columns <= 0) return window;
  window.rows = rows;
  window.columns = columns;
  if (rows >= screenRows && columns >= screenColumns) return window;
  // A terminal of 24 rows and 80 columns gets no notice and shows 24 grid rows.
  window.notice = (columns < screenColumns || rows < screenRows - 1) && rows >= 2;
  const int shown = std::min(screenRows, rows - (window.notice ? 1 : 0));
  // Puts the cursor's row last in the window unless that would start above row 1. With 14 rows
  // shown, a cursor on row 20 gives firstRow 7, and one on row 5 gives 1.
  window.firstRow = std::clamp(cursorRow - shown + 1, 1, screenRows - shown + 1);
  return window;
}

int shownRows(const TerminalWindow& window) {
  return layoutOf(window).shownRows;
}

bool showsWholeGrid(const TerminalWindow& window) {
  return layoutOf(window).whole;
}

std::string sizeNotice(const TerminalWindow& window) {
  const Layout l = layoutOf(window);
  return noticeText(l.rows, l.columns);
}

// Kept whole: one pass over the cells, old frame against new.
// NOLINTNEXTLINE(readability-function-cognitive-complexity)
std::string renderScreen(const Screen* shown, const Screen& next, const TerminalWindow& window,
                         bool colour) {
  const Layout l = layoutOf(window);
  std::string out;
  // No cell has this colour, so the first cell drawn sets its attribute whatever the terminal had
  // before.
  int attribute = -1;
  for (int row = 1; row <= l.shownRows; ++row) {
    const int gridRow = l.firstRow + row - 1;
    // Writing the bottom-right cell scrolls a terminal that does not defer the
    // wrap; the whole grid keeps it (row 25 is never written and VT100
    // terminals defer the wrap there).
    const int width = !l.whole && row == l.rows && l.shownColumns == l.columns ? l.shownColumns - 1
                                                                               : l.shownColumns;
    // A terminal of a single cell has nothing left to draw once its bottom-right cell is kept
    // free.
    if (width <= 0) continue;
    const Cell* cells = next.cells[gridRow - 1];
    int first = 0, last = width - 1;
    if (shown) {
      const Cell* old = shown->cells[gridRow - 1];
      while (first < width && sameCell(old[first], cells[first], colour)) ++first;
      // Leaving here for an unchanged row is also what lets the next loop run without a bound: it
      // stops at the differing cell at first, if not before.
      if (first == width) continue;
      while (sameCell(old[last], cells[last], colour)) --last;
    }
    if (out.empty()) out += "\x1b[?25l";  // no cursor flicker while drawing
    appendCursorAt(out, row, first + 1);
    // Unchanged cells between the first and last change are sent again, as the cursor is placed
    // once per row.
    for (int column = first; column <= last; ++column) {
      if (colour && cells[column].colour != attribute) {
        attribute = cells[column].colour;
        appendAttribute(out, attribute);
      }
      out += cp437ToUtf8(cells[column].character);
    }
  }
  // The notice belongs to the window: it is drawn with all of it.
  if (l.notice && !shown && l.columns > 1) {
    if (out.empty()) out += "\x1b[?25l";
    appendCursorAt(out, l.rows, 1);
    std::string text = noticeText(l.rows, l.columns);
    // Cut one short of the width to leave the bottom-right cell unwritten. The text is plain
    // ASCII, so bytes and columns agree.
    text.resize(std::min<std::size_t>(text.size(), l.columns - 1));
    out += "\x1b[7m" + text + "\x1b[0m";
  }
  int row, column;
  cursorPosition(l, next, row, column);
  // Taken before the cursor is placed, so that a mere cursor move does not send the sequence that
  // shows a cursor never hidden.
  bool drew = !out.empty();
  bool moved = true;
  if (shown) {
    int shownRow, shownColumn;
    // Compared as clamped positions: a move outside the window may leave the terminal's cursor
    // where it is, and then nothing is sent.
    cursorPosition(l, *shown, shownRow, shownColumn);
    moved = shownRow != row || shownColumn != column;
  }
  if (drew || moved) appendCursorAt(out, row, column);
  if (drew) out += "\x1b[?25h";
  return out;
}

std::string renderScreen(const Screen* shown, const Screen& next, bool colour) {
  return renderScreen(shown, next, TerminalWindow{}, colour);
}

std::string terminalClearBytes() {
  // Attributes are reset before erasing, since many terminals fill erased cells with the current
  // background.
  return "\x1b[0m\x1b[H\x1b[J";
}

std::string terminalReleaseBytes() {
  return "\x1b[0m\x1b[?25h\x1b[25;1H\n";
}

std::string terminalReleaseBytes(const TerminalWindow& window) {
  const Layout l = layoutOf(window);
  if (l.whole) return terminalReleaseBytes();
  std::string out = "\x1b[0m\x1b[?25h";
  appendCursorAt(out, l.rows, 1);
  // Without the notice the last row holds grid text, so the line feed scrolls up one line to give
  // the prompt an empty row.
  out += l.notice ? "\x1b[K" : "\n";
  return out;
}

std::string plainScreenText(const Screen& screen) {
  std::string out;
  std::size_t kept = 0;  // length of out up to the last row that is not empty
  for (const auto& cells : screen.cells) {
    int length = screenColumns;
    // Character 0 counts as blank here, like a space.
    while (length > 0 && (cells[length - 1].character == ' ' || cells[length - 1].character == 0)) {
      --length;
    }
    for (int column = 0; column < length; ++column) out += cp437ToUtf8(cells[column].character);
    out += '\n';
    // Empty rows between filled ones keep their line feed, because a later filled row moves kept
    // past them. A blank grid leaves kept at 0 and yields an empty string.
    if (length > 0) kept = out.size();
  }
  out.resize(kept);
  return out;
}

}  // namespace lumov
