// A small terminal for tests: a grid of cells with a cursor that applies the
// few control sequences the program sends (cursor position, attributes, erase
// below and to the end of the line, cursor shown or hidden, CR, LF, BS, BEL,
// CAN). Any other byte sequence is recorded as unexpected, and so is every
// wrap and scroll, so a test sees them instead of a plausible screen.
// Wraps are deferred as on VT100 terminals: writing the last column sets a
// pending wrap that the next character carries out.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/terminal.h"

namespace lumov {

struct EmulatedCell {
  std::string character = " ";  // UTF-8 of one character
  int colour = -1;              // IBM colour 0 to 31 (16 + n blinks n); -1: the default
  bool reverse = false;
};

struct TerminalEmulator {
  int rows = 25;
  int columns = 80;
  std::vector<std::vector<EmulatedCell>> cells;  // cells[row - 1][column - 1]
  int row = 1;
  int column = 1;
  bool pendingWrap = false;
  bool cursorVisible = true;
  int colour = -1;
  bool blink = false;
  bool reverse = false;

  // What went wrong, in order of appearance, and how often it did.
  std::vector<std::string> unexpected;  // sequences or bytes it does not know
  int wraps = 0;                        // characters that went on to the next row
  int scrolls = 0;                      // the screen moved up
  bool bottomRightWritten = false;      // a character in the last column of the last row
  int bells = 0;

  TerminalEmulator(int rows = 25, int columns = 80);

  void feed(std::string_view bytes);
  // A new size, as a window manager gives it: the cells that remain keep their
  // content; new cells hold "#", since a real terminal shows there whatever it
  // kept or reflowed, so only a program that erases them leaves them blank.
  void resize(int newRows, int newColumns);

  std::string rowText(int row) const;  // every column, UTF-8
  std::vector<std::string> screenText() const;
  // True when nothing unexpected, no wrap and no scroll was seen.
  bool clean() const;
  std::string problems() const;  // for a failure message

 private:
  std::string partial_;  // an escape sequence or character cut by the end of a feed
  void put(std::string character);
  void lineFeed();
  void controlSequence(const std::string& parameters, char final);
  void eraseCells(int row, int fromColumn, int toColumn);
};

// The 25 rows of a grid as UTF-8, 80 characters each.
std::vector<std::string> gridText(const Screen& screen);

// What a terminal of the window's size shows once the whole window of a grid
// (its rows as UTF-8) is drawn: rows cut at the width, the bottom-right cell of
// a small window blank, the notice, blanks elsewhere.
std::vector<std::string> windowText(const std::vector<std::string>& gridRows,
                                    const TerminalWindow& window);

}  // namespace lumov
