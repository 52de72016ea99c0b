#include "foundation/console.h"

#include <algorithm>

#include "foundation/host.h"
#include "foundation/numbers.h"
#include "foundation/run_time_error.h"

namespace lumov {

namespace {

Screen theScreen;

void blankRow(Screen& s, int row) {
  const Cell blank{' ', static_cast<unsigned char>(s.colour)};
  std::fill(std::begin(s.cells[row - 1]), std::end(s.cells[row - 1]), blank);
}

// Rows 1 to 24 scroll; row 25 never moves.
void advanceLine(Screen& s) {
  s.column = 1;
  if (s.row >= screenRows - 1) {
    std::copy(&s.cells[1][0], &s.cells[screenRows - 1][0], &s.cells[0][0]);
    blankRow(s, screenRows - 1);
    s.row = screenRows - 1;
  } else {
    ++s.row;
  }
}

// A total line per entry of a huge file comes through here: whole runs up to
// the end of the row at a time.
void writeText(Screen& s, const std::string& text) {
  const unsigned char colour = static_cast<unsigned char>(s.colour);
  const unsigned char* next = reinterpret_cast<const unsigned char*>(text.data());
  const unsigned char* end = next + text.size();
  while (next != end) {
    if (s.column > screenColumns) advanceLine(s);
    long run = std::min<long>(end - next, screenColumns + 1 - s.column);
    Cell* cell = &s.cells[s.row - 1][s.column - 1];
    for (long i = 0; i < run; ++i) cell[i] = Cell{next[i], colour};
    next += run;
    s.column += static_cast<int>(run);
  }
}

}  // namespace

const Screen& screen() {
  return theScreen;
}

void resetConsole() {
  theScreen = Screen{};
}

void clearScreen() {
  host().screenEvent(theScreen, "clear");
  for (int row = 1; row < screenRows; ++row) blankRow(theScreen, row);
  theScreen.row = 1;
  theScreen.column = 1;
  host().screenChanged(theScreen);
}

void setColour(float role) {
  long colour = roundToInteger(role);
  if (colour < 0 || colour > 31) raiseRunTimeError(5, "setColour");
  theScreen.colour = static_cast<int>(colour);
}

void locate(long row, long column) {
  if (row < 1 || row > screenRows || column < 1 || column > screenColumns) {
    raiseRunTimeError(5, "locate");
  }
  theScreen.row = static_cast<int>(row);
  theScreen.column = static_cast<int>(column);
  host().screenChanged(theScreen);
}

void printText(const std::string& text) {
  writeText(theScreen, text);
  host().screenChanged(theScreen);
}

void tabTo(long column) {
  Screen& s = theScreen;
  // Below 1 counts as 1; the remainder is taken only of positive values.
  int target = column < 1 ? 1 : static_cast<int>((column - 1) % screenColumns) + 1;
  if (s.column > target) advanceLine(s);
  const Cell blank{' ', static_cast<unsigned char>(s.colour)};
  while (s.column < target) {
    s.cells[s.row - 1][s.column - 1] = blank;
    ++s.column;
  }
  host().screenChanged(s);
}

void lineEnd() {
  advanceLine(theScreen);
  host().screenChanged(theScreen);
}

void printLine(const std::string& text) {
  writeText(theScreen, text);
  advanceLine(theScreen);
  host().screenChanged(theScreen);
}

std::string readKey() {
  return host().readKeystroke(false);
}

void waitForKey() {
  host().screenEvent(theScreen, "key");
  host().readKeystroke(true);
}

void beep() {
  host().soundBell();
}

}  // namespace lumov
