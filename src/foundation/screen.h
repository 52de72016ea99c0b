// The console's state: 25 rows of 80 cells, the cursor and the current colour.
#pragma once

namespace lumov {

constexpr int screenRows = 25;
constexpr int screenColumns = 80;

struct Cell {
  unsigned char character = ' ';  // code page 437
  unsigned char colour = 7;       // foreground 0 to 31 (16 + n blinks n) on black
};

struct Screen {
  Cell cells[screenRows][screenColumns];  // cells[row - 1][column - 1]
  int row = 1;
  int column = 1;  // 81: the line is full
  int colour = 7;
};

}  // namespace lumov
