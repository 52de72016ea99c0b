/*
 * Turns screen cells into strings a test can compare, and measures UTF-8 texts in the same unit,
 * one character a cell. The whole-row readers call the range readers from column 1, and those
 * share one limit at the row's end. The UTF-8 helpers work from a table of character offsets.
 */
#include "support/screen_reader.h"

#include <algorithm>
#include <vector>

#include "foundation/cp437.h"

namespace lumov {

namespace {

char colourDigit(int colour) {
  // The mask keeps the digit within 0 to V: 14 gives 'E' and 31 gives 'V'.
  colour &= 31;
  return static_cast<char>(colour < 10 ? '0' + colour : 'A' + colour - 10);
}

// The columns from column on, at most count of them, that the row has.
int lastColumn(int column, int count) {
  // The result is inclusive. A count of 0 gives column - 1, so the callers' loops do not run.
  return std::min(column + count - 1, screenColumns);
}

// Byte offsets of the characters of a UTF-8 text, and its length at the end.
std::vector<std::size_t> characterStarts(const std::string& utf8) {
  std::vector<std::size_t> starts;
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    // Bytes of the form 10xxxxxx continue a character, so they start none.
    if ((static_cast<unsigned char>(utf8[i]) & 0xC0) != 0x80) starts.push_back(i);
  }
  // The closing offset lets the last character be cut like the others; cellCount takes it off
  // again.
  starts.push_back(utf8.size());
  return starts;
}

}  // namespace

std::string cellsText(const Screen& screen, int row, int column, int count) {
  std::string text;
  for (int c = column; c <= lastColumn(column, count); ++c)
    text += static_cast<char>(screen.cells[row - 1][c - 1].character);
  return text;
}

std::string cellsUtf8(const Screen& screen, int row, int column, int count) {
  std::string text;
  for (int c = column; c <= lastColumn(column, count); ++c)
    text += cp437ToUtf8(screen.cells[row - 1][c - 1].character);
  return text;
}

std::string cellColours(const Screen& screen, int row, int column, int count) {
  std::string digits;
  for (int c = column; c <= lastColumn(column, count); ++c)
    digits += colourDigit(screen.cells[row - 1][c - 1].colour);
  return digits;
}

std::string rowText(const Screen& screen, int row) {
  return cellsText(screen, row, 1, screenColumns);
}

std::string rowUtf8(const Screen& screen, int row) {
  return cellsUtf8(screen, row, 1, screenColumns);
}

std::string rowColours(const Screen& screen, int row) {
  return cellColours(screen, row, 1, screenColumns);
}

int cellCount(const std::string& utf8) {
  return static_cast<int>(characterStarts(utf8).size()) - 1;
}

std::string utf8Cells(const std::string& utf8, int column, int count) {
  const std::vector<std::size_t> starts = characterStarts(utf8);
  const int characters = static_cast<int>(starts.size()) - 1;
  // Both ends are clamped, so a column past the text gives "". For "aéb" the offsets are 0, 1, 3,
  // 4; column 2 with count 1 cuts 2 bytes from offset 1, the "é".
  const int first = std::min(std::max(column - 1, 0), characters);
  const int last = std::min(first + count, characters);
  return utf8.substr(starts[first], starts[last] - starts[first]);
}

}  // namespace lumov
