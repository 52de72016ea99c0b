// How the console grid reaches standard output: control sequences for a
// terminal, plain text when it is not one. Both are pure functions of the grid.
#pragma once

#include <string>

#include "foundation/screen.h"

namespace lumov {

// The bytes that turn a terminal showing `shown` (nullptr: unknown) into one
// showing `next`: only rows that differ, from their first to their last changed
// cell, then the cursor (column 80 in the line-full state). Every character goes
// out as the UTF-8 of its code page 437 glyph, never as its raw byte. Without
// colour no attribute sequence is sent. Empty when nothing changed.
std::string renderScreen(const Screen* shown, const Screen& next, bool colour);

// Sent once at the end: attributes reset, cursor shown, on the line below row 25.
std::string terminalReleaseBytes();

// The final screen as text: each row with its trailing blanks removed and ended
// by LF, trailing empty rows dropped.
std::string plainScreenText(const Screen& screen);

}  // namespace lumov
