// The text console: an 80 x 25 grid of cells with a cursor, drawn through the
// host. Rows and columns count from 1; rows 1 to 24 scroll, row 25 stays.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/screen.h"

namespace lumov {

const Screen& screen();
void resetConsole();  // blanks in colour 7, cursor at 1,1, colour 7
// Everything printed is in the cells and on the host's screen now: before the
// program waits on a file that may not answer at once.
void settleScreen();

// Rows 1 to 24 become blanks in the current colour; cursor to 1,1.
void clearScreen();
// The rounded role value becomes the foreground; outside 0 to 31: run-time error 5.
void setColour(float role);
// Rows 1 to 25, columns 1 to 80; anything else: run-time error 5.
void locate(std::int64_t row, std::int64_t column);
void printText(const std::string& text);
void tabTo(std::int64_t column);
void lineEnd();
void printLine(const std::string& text = {});

// A stretch of a line in one colour role.
struct ColouredText {
  float role;
  std::string_view text;
};
// What locate(row, column), then setColour and printText for each part and a
// final lineEnd do, with the host told once. For a line shown over and over at
// one place, only the cells of the parts that changed since the last time are
// written.
void printLineAt(std::int64_t row, std::int64_t column, const ColouredText* parts, int count);
// printLineAt with the part at numberIndex the printedNumber of number (its
// text in parts is not read). A line shown over and over at one place with
// only its number changed (a running total) is deferred while the host does not
// look: only the last number is formed and written, before the console's next
// other operation.
void printLineWithNumberAt(std::int64_t row, std::int64_t column, const ColouredText* parts,
                           int count, int numberIndex, float number);

// One keystroke, or "" when none is waiting. A key without a character is code 0
// followed by its scan code.
std::string readKey();
// Waits for one keystroke and discards it; returns at once when input is exhausted.
void waitForKey();
void beep();

}  // namespace lumov
