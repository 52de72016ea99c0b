#include "foundation/console.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "foundation/host.h"
#include "foundation/numbers.h"
#include "foundation/run_time_error.h"

namespace lumov {

namespace {

Screen theScreen;

// Counts the changes of the cells, so that printLineAt can tell that the cells
// of its last line still hold what it wrote.
std::uint64_t cellChanges = 0;

// The line printLineAt wrote last, and the cell changes counted right after it.
constexpr int mostParts = 8;
struct ShownLine {
  std::uint64_t changesAfter = 0;
  std::int64_t row = 0;
  std::int64_t column = 0;
  int count = 0;
  float roles[mostParts] = {};
  int colours[mostParts] = {};
  std::int64_t ends[mostParts] = {};  // where each part's text ends in text
  char text[screenColumns] = {};
};
ShownLine shownLine;

// A line with a number printed at the place of the shown line again, with
// only its number changed, while the host does not look (a running total
// after every entry): the number waits here, and the line is formed and
// written before anything else touches the console, so only the last of many
// is ever formed.
struct HeldLine {
  bool held = false;
  int numberIndex = 0;
  float number = 0;
};
HeldLine heldLine;

void writeHeldLine();

void blankRow(Screen& s, int row) {
  const Cell blank{' ', static_cast<unsigned char>(s.colour)};
  std::fill(std::begin(s.cells[row - 1]), std::end(s.cells[row - 1]), blank);
}

// Rows 1 to 24 scroll; row 25 never moves.
void advanceLine(Screen& s) {
  ++cellChanges;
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
  ++cellChanges;
  const unsigned char colour = static_cast<unsigned char>(s.colour);
  const unsigned char* next = reinterpret_cast<const unsigned char*>(text.data());
  const unsigned char* end = next + text.size();
  while (next != end) {
    if (s.column > screenColumns) advanceLine(s);
    std::int64_t run = std::min<std::int64_t>(end - next, screenColumns + 1 - s.column);
    Cell* cell = &s.cells[s.row - 1][s.column - 1];
    for (std::int64_t i = 0; i < run; ++i) cell[i] = Cell{next[i], colour};
    next += run;
    s.column += static_cast<int>(run);
  }
}

}  // namespace

const Screen& screen() {
  writeHeldLine();
  return theScreen;
}

void resetConsole() {
  heldLine.held = false;
  theScreen = Screen{};
  ++cellChanges;
}

void settleScreen() {
  writeHeldLine();
  host().showNow(theScreen);
}

void clearScreen() {
  writeHeldLine();
  host().screenEvent(theScreen, "clear");
  ++cellChanges;
  for (int row = 1; row < screenRows; ++row) blankRow(theScreen, row);
  theScreen.row = 1;
  theScreen.column = 1;
  host().screenChanged(theScreen);
}

void setColour(float role) {
  writeHeldLine();
  std::int64_t colour = roundToInteger(role);
  if (colour < 0 || colour > 31) raiseRunTimeError(errorNumber::illegalFunctionCall, "setColour");
  theScreen.colour = static_cast<int>(colour);
}

void locate(std::int64_t row, std::int64_t column) {
  writeHeldLine();
  if (row < 1 || row > screenRows || column < 1 || column > screenColumns) {
    raiseRunTimeError(errorNumber::illegalFunctionCall, "locate");
  }
  theScreen.row = static_cast<int>(row);
  theScreen.column = static_cast<int>(column);
  host().screenChanged(theScreen);
}

void printText(const std::string& text) {
  writeHeldLine();
  writeText(theScreen, text);
  host().screenChanged(theScreen);
}

void tabTo(std::int64_t column) {
  writeHeldLine();
  Screen& s = theScreen;
  // Below 1 counts as 1; the remainder is taken only of positive values.
  int target = column < 1 ? 1 : static_cast<int>((column - 1) % screenColumns) + 1;
  ++cellChanges;
  if (s.column > target) advanceLine(s);
  const Cell blank{' ', static_cast<unsigned char>(s.colour)};
  while (s.column < target) {
    s.cells[s.row - 1][s.column - 1] = blank;
    ++s.column;
  }
  host().screenChanged(s);
}

void lineEnd() {
  writeHeldLine();
  advanceLine(theScreen);
  host().screenChanged(theScreen);
}

void printLine(const std::string& text) {
  writeHeldLine();
  writeText(theScreen, text);
  advanceLine(theScreen);
  host().screenChanged(theScreen);
}

namespace {

void printLineInGeneral(std::int64_t row, std::int64_t column, const ColouredText* parts,
                        int count) {
  locate(row, column);
  for (int i = 0; i < count; ++i) {
    setColour(parts[i].role);
    if (i + 1 < count) {
      printText(std::string(parts[i].text));
    } else {
      printLine(std::string(parts[i].text));
    }
  }
}

// Short parts, such as the brackets around a total, are compared in line.
bool sameCharacters(const char* was, std::string_view text) {
  if (text.size() > 8) return std::memcmp(was, text.data(), text.size()) == 0;
  for (std::size_t k = 0; k < text.size(); ++k) {
    if (was[k] != text[k]) return false;
  }
  return true;
}

// The characters of a shown part that differ from what it showed, written.
void rewriteCharacters(Cell* cells, char* was, std::string_view text, int colour) {
  for (std::size_t k = 0; k < text.size(); ++k) {
    if (was[k] == text[k]) continue;
    was[k] = text[k];
    cells[k] = Cell{static_cast<unsigned char>(text[k]), static_cast<unsigned char>(colour)};
  }
}

// The end of the shown line written again: where printLineAt leaves the
// cursor and colour, and the host told.
void endRepeatedLine(ShownLine& shown, std::int64_t row) {
  Screen& s = theScreen;
  s.colour = shown.colours[shown.count - 1];
  s.row = static_cast<int>(row) + 1;
  s.column = 1;
  ++cellChanges;
  shown.changesAfter = cellChanges;
  host().screenChanged(s);
}

// The line printLineAt wrote last, again, with its cells untouched since and
// every part of the same role and length: only the characters that differ are
// written. A running total comes this way after every entry.
bool repeatShownLine(std::int64_t row, std::int64_t column, const ColouredText* parts, int count) {
  ShownLine& shown = shownLine;
  if (shown.changesAfter != cellChanges || shown.row != row || shown.column != column ||
      shown.count != count) {
    return false;
  }
  std::int64_t at = 0;
  for (int i = 0; i < count; ++i) {
    at += static_cast<std::int64_t>(parts[i].text.size());
    if (shown.roles[i] != parts[i].role || shown.ends[i] != at) return false;
  }
  Cell* cells = &theScreen.cells[row - 1][column - 1];
  at = 0;
  for (int i = 0; i < count; ++i) {
    const std::string_view text = parts[i].text;
    char* was = shown.text + at;
    if (!sameCharacters(was, text)) rewriteCharacters(cells + at, was, text, shown.colours[i]);
    at = shown.ends[i];
  }
  endRepeatedLine(shown, row);
  return true;
}

// Whether the line shown last stands at that place with its cells untouched,
// and every part but the number is of the same role and text.
bool showsAllButTheNumber(std::int64_t row, std::int64_t column, const ColouredText* parts,
                          int count, int numberIndex) {
  const ShownLine& shown = shownLine;
  if (shown.changesAfter != cellChanges || shown.row != row || shown.column != column ||
      shown.count != count || numberIndex < 0 || numberIndex >= count) {
    return false;
  }
  std::int64_t start = 0;
  for (int i = 0; i < count; ++i) {
    if (shown.roles[i] != parts[i].role) return false;
    const std::string_view was(shown.text + start, static_cast<std::size_t>(shown.ends[i] - start));
    if (i != numberIndex && was != parts[i].text) return false;
    start = shown.ends[i];
  }
  return true;
}

void printNumberLineNow(std::int64_t row, std::int64_t column, const ColouredText* parts, int count,
                        int numberIndex, float number);

// The held line formed with its number and written, as it would have been.
void writeHeldLine() {
  if (!heldLine.held) return;
  heldLine.held = false;
  const ShownLine& shown = shownLine;
  // The shown texts change as the line is written: a copy of them.
  char text[screenColumns];
  std::memcpy(text, shown.text, sizeof text);
  ColouredText parts[mostParts];
  std::int64_t start = 0;
  for (int i = 0; i < shown.count; ++i) {
    parts[i] = {shown.roles[i],
                std::string_view(text + start, static_cast<std::size_t>(shown.ends[i] - start))};
    start = shown.ends[i];
  }
  printNumberLineNow(shown.row, shown.column, parts, shown.count, heldLine.numberIndex,
                     heldLine.number);
}

void printNumberLineNow(std::int64_t row, std::int64_t column, const ColouredText* parts, int count,
                        int numberIndex, float number) {
  writeHeldLine();
  char digits[printedNumberRoom];
  const char* end = writePrintedNumber(digits, number);
  ColouredText line[mostParts];
  for (int i = 0; i < count; ++i) line[i] = parts[i];
  line[numberIndex].text = std::string_view(digits, static_cast<std::size_t>(end - digits));
  printLineAt(row, column, line, count);
}

}  // namespace

// Written directly only when the line neither wraps nor scrolls and every
// colour is valid; otherwise step by step, failures included.
void printLineAt(std::int64_t row, std::int64_t column, const ColouredText* parts, int count) {
  if (repeatShownLine(row, column, parts, count)) return;
  writeHeldLine();
  std::int64_t length = 0;
  int colours[mostParts];
  bool direct = count >= 1 && count <= mostParts && row >= 1 && row < screenRows - 1 &&
                column >= 1 && column <= screenColumns;
  ShownLine& shown = shownLine;
  for (int i = 0; direct && i < count; ++i) {
    // The roles seldom change: their colours are known from the last time.
    const std::int64_t colour = i < shown.count && shown.roles[i] == parts[i].role
                                    ? shown.colours[i]
                                    : roundToInteger(parts[i].role);
    direct = colour >= 0 && colour <= 31;
    colours[i] = static_cast<int>(colour);
    length += static_cast<std::int64_t>(parts[i].text.size());
  }
  if (!direct || column - 1 + length > screenColumns) {
    printLineInGeneral(row, column, parts, count);
    return;
  }

  Screen& s = theScreen;
  const bool stillShown =
      shown.changesAfter == cellChanges && shown.row == row && shown.column == column;
  Cell* cells = &s.cells[row - 1][column - 1];
  std::int64_t at = 0;
  bool changed = !stillShown;
  for (int i = 0; i < count; ++i) {
    const std::string_view text = parts[i].text;
    const std::int64_t end = at + static_cast<std::int64_t>(text.size());
    // A part is written from the first that differs from the last time on.
    changed = changed || i >= shown.count || shown.colours[i] != colours[i] ||
              shown.ends[i] != end || std::memcmp(shown.text + at, text.data(), text.size()) != 0;
    if (changed) {
      const unsigned char colour = static_cast<unsigned char>(colours[i]);
      for (std::int64_t k = 0; k < end - at; ++k) {
        cells[at + k] = Cell{static_cast<unsigned char>(text[k]), colour};
      }
      std::memcpy(shown.text + at, text.data(), text.size());
      shown.roles[i] = parts[i].role;
      shown.colours[i] = colours[i];
      shown.ends[i] = end;
    }
    at = end;
  }
  s.colour = colours[count - 1];
  s.row = static_cast<int>(row) + 1;
  s.column = 1;
  ++cellChanges;
  shown.changesAfter = cellChanges;
  shown.row = row;
  shown.column = column;
  shown.count = count;
  host().screenChanged(s);
}

void printLineWithNumberAt(std::int64_t row, std::int64_t column, const ColouredText* parts,
                           int count, int numberIndex, float number) {
  if (count < 1 || count > mostParts || numberIndex < 0 || numberIndex >= count) {
    raiseRunTimeError(errorNumber::illegalFunctionCall, "printLineAt");
  }
  if (!host().looksAtChanges() && showsAllButTheNumber(row, column, parts, count, numberIndex)) {
    heldLine = HeldLine{true, numberIndex, number};
    return;
  }
  printNumberLineNow(row, column, parts, count, numberIndex, number);
}

std::string readKey() {
  writeHeldLine();
  return host().readKeystroke(false);
}

void waitForKey() {
  writeHeldLine();
  host().screenEvent(theScreen, "key");
  host().readKeystroke(true);
}

void beep() {
  writeHeldLine();
  host().soundBell();
}

}  // namespace lumov
