// Helpers for the screen tests: rows of a screen as UTF-8 and as colour digits,
// and the standard test colours.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/console.h"
#include "foundation/cp437.h"
#include "settings/run_settings.h"
#include "support/repeated_text.h"
#include "support/test_host.h"

namespace lumov {

// A distinct colour for each role, so that a cell's colour names its role.
inline RunSettings testRun() {
  RunSettings run;
  run.gtPath = "C:\\GT";
  run.colourFG = 14;  // E
  run.colourHF = 15;  // F
  run.colourWR = 9;   // 9
  run.colourWF = 11;  // B
  run.colourDU = 10;  // A
  return run;
}

inline std::string cellsUtf8(const Screen& s, int row, int column, int count) {
  std::string text;
  for (int c = column; c < column + count; ++c)
    text += cp437ToUtf8(s.cells[row - 1][c - 1].character);
  return text;
}

// One character a cell: 0-9, then A-V for 10 to 31.
inline std::string cellColours(const Screen& s, int row, int column, int count) {
  std::string digits;
  for (int c = column; c < column + count; ++c) {
    int colour = s.cells[row - 1][c - 1].colour;
    digits += static_cast<char>(colour < 10 ? '0' + colour : 'A' + colour - 10);
  }
  return digits;
}

inline std::string rowUtf8(const Screen& s, int row) {
  return cellsUtf8(s, row, 1, 80);
}

// The cells a UTF-8 text takes: one a character.
inline int cellCount(const std::string& utf8) {
  int cells = 0;
  for (unsigned char byte : utf8) cells += (byte & 0xC0) != 0x80;
  return cells;
}

// Filled out with blanks to a whole row.
inline std::string paddedRow(const std::string& utf8) {
  int cells = cellCount(utf8);
  return utf8 + std::string(cells < 80 ? 80 - cells : 0, ' ');
}

struct Cells {
  int row, column;
  std::string text;  // UTF-8
  char colour;       // of every cell of the text
};

inline void expectCells(const Screen& s, const Cells& c) {
  int count = cellCount(c.text);
  EXPECT_EQ(cellsUtf8(s, c.row, c.column, count), c.text)
      << "row " << c.row << " column " << c.column;
  EXPECT_EQ(cellColours(s, c.row, c.column, count), std::string(count, c.colour))
      << "row " << c.row << " column " << c.column;
}

}  // namespace lumov
