// Reading a screen in tests: the characters of its cells, as code page 437
// bytes or as UTF-8, and their colours as digits (0-9, then A-V for 10 to 31),
// the digits of the screen log. Rows and columns count from 1.
#pragma once

#include <string>

#include "foundation/screen.h"

namespace lumov {

// count cells of a row from column on; the text stops at the row's end.
std::string cellsText(const Screen& screen, int row, int column, int count);
std::string cellsUtf8(const Screen& screen, int row, int column, int count);
std::string cellColours(const Screen& screen, int row, int column, int count);

// A whole row.
std::string rowText(const Screen& screen, int row);
std::string rowUtf8(const Screen& screen, int row);
std::string rowColours(const Screen& screen, int row);

// The cells a UTF-8 text takes: one a character.
int cellCount(const std::string& utf8);
// count characters of a UTF-8 text from column on, as many as it has.
std::string utf8Cells(const std::string& utf8, int column, int count);

}  // namespace lumov
