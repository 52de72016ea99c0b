#include "platform/terminal.h"

#include <algorithm>

#include "foundation/cp437.h"

namespace lumov {

namespace {

// IBM text colours in ANSI order: 1 is blue there, 4 is red.
constexpr int ansiForeground[16] = {30, 34, 32, 36, 31, 35, 33, 37, 90, 94, 92, 96, 91, 95, 93, 97};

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

void appendAttribute(std::string& out, int colour) {
  out += "\x1b[0;";
  appendNumber(out, ansiForeground[colour & 15]);
  if (colour >= 16) out += ";5";
  out += ";40m";
}

bool sameCell(const Cell& a, const Cell& b, bool colour) {
  return a.character == b.character && (!colour || a.colour == b.colour);
}

}  // namespace

std::string renderScreen(const Screen* shown, const Screen& next, bool colour) {
  std::string out;
  int attribute = -1;
  for (int row = 0; row < screenRows; ++row) {
    const Cell* cells = next.cells[row];
    int first = 0, last = screenColumns - 1;
    if (shown) {
      const Cell* old = shown->cells[row];
      while (first < screenColumns && sameCell(old[first], cells[first], colour)) ++first;
      if (first == screenColumns) continue;
      while (sameCell(old[last], cells[last], colour)) --last;
    }
    if (out.empty()) out += "\x1b[?25l";  // no cursor flicker while drawing
    appendCursorAt(out, row + 1, first + 1);
    for (int column = first; column <= last; ++column) {
      if (colour && cells[column].colour != attribute) {
        attribute = cells[column].colour;
        appendAttribute(out, attribute);
      }
      out += cp437ToUtf8(cells[column].character);
    }
  }
  int column = std::min(next.column, screenColumns);
  bool drew = !out.empty();
  if (drew || !shown || shown->row != next.row ||
      std::min(shown->column, screenColumns) != column) {
    appendCursorAt(out, next.row, column);
  }
  if (drew) out += "\x1b[?25h";
  return out;
}

std::string terminalReleaseBytes() {
  return "\x1b[0m\x1b[?25h\x1b[25;1H\n";
}

std::string plainScreenText(const Screen& screen) {
  std::string out;
  std::size_t kept = 0;  // length of out up to the last row that is not empty
  for (const auto& cells : screen.cells) {
    int length = screenColumns;
    while (length > 0 && (cells[length - 1].character == ' ' || cells[length - 1].character == 0)) {
      --length;
    }
    for (int column = 0; column < length; ++column) out += cp437ToUtf8(cells[column].character);
    out += '\n';
    if (length > 0) kept = out.size();
  }
  out.resize(kept);
  return out;
}

}  // namespace lumov
