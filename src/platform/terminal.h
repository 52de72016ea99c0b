// How the console grid reaches standard output: control sequences for a
// terminal, plain text when it is not one. Both are pure functions of the grid.
#pragma once

#include <string>

#include "foundation/screen.h"

namespace lumov {

// The part of the grid a terminal shows. A terminal of 80 x 25 or more shows
// the whole grid at its top left. A smaller one shows a window: `shownRows`
// grid rows from `firstRow` on, each cut at the terminal's width; nothing wraps
// or scrolls. The terminal's last row may hold the size notice instead.
struct TerminalWindow {
  int rows = screenRows;  // the terminal's size
  int columns = screenColumns;
  int firstRow = 1;     // the grid row on the terminal's first row
  bool notice = false;  // the terminal's last row holds the size notice

  bool operator==(const TerminalWindow&) const = default;
};

// The window of a terminal of that size (0 or less: unknown, taken as 80 x 25)
// for a grid whose cursor is on cursorRow: the window stands at the top and
// moves down only as far as it must to hold the cursor's row. A terminal too
// narrow or of fewer than 24 rows gives its last row to the notice (24 are
// enough for the rows the program writes, 1 to 24).
TerminalWindow terminalWindow(int rows, int columns, int cursorRow);

// The grid rows the window shows, and whether it is the whole grid at 80 x 25
// or more.
int shownRows(const TerminalWindow& window);
bool showsWholeGrid(const TerminalWindow& window);

// "Lumov needs 80x25; this terminal is 60x15".
std::string sizeNotice(const TerminalWindow& window);

// The bytes that turn a terminal showing `shown` (nullptr: unknown) in this same
// window into one showing `next`: only rows that differ, from their first to
// their last changed cell, then the cursor (column 80 in the line-full state,
// clamped into the window). Every character goes out as the UTF-8 of its code
// page 437 glyph, never as its raw byte. Without colour no colour is sent. In a
// window smaller than the grid the terminal's bottom-right cell is never
// written, so that no terminal scrolls; the notice (reverse video) is drawn
// with the whole window. Empty when nothing changed.
std::string renderScreen(const Screen* shown, const Screen& next, const TerminalWindow& window,
                         bool colour);
// The same for the whole grid at the top left of a terminal of 80 x 25.
std::string renderScreen(const Screen* shown, const Screen& next, bool colour);

// Before a whole window is drawn on a terminal of unknown content: attributes
// reset, cursor home, everything erased.
std::string terminalClearBytes();

// Sent once at the end: attributes reset, cursor shown, on the line below row 25.
std::string terminalReleaseBytes();
// The same for a window: with the notice, the notice's row is erased and holds
// the cursor, so the shell's prompt takes its place and nothing scrolls.
std::string terminalReleaseBytes(const TerminalWindow& window);

// The final screen as text: each row with its trailing blanks removed and ended
// by LF, trailing empty rows dropped.
std::string plainScreenText(const Screen& screen);

}  // namespace lumov
