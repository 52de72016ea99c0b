// Frames of the screen log: the cursor, the characters and the colours of the
// grid at one moment, as text.
#pragma once

#include <cstddef>
#include <string>

#include "foundation/screen.h"

namespace lumov {

// The UTF-8 of each code page 437 glyph, copied out once so that a frame can be
// formatted inside a signal handler.
struct GlyphTable {
  char bytes[256][4];
  unsigned char length[256];
};
void fillGlyphTable(GlyphTable& table);

// Room for any frame whose event has at most maxEventLength characters.
constexpr std::size_t maxEventLength = 16;
constexpr std::size_t screenLogFrameCapacity =
    32 + maxEventLength + screenRows * (screenColumns * 4 + 1) + screenRows * (screenColumns + 1);

// Writes "=== EVENT ROW COLUMN", 25 rows of characters and 25 rows of colour
// digits (0-9, A-V), each line ended by LF, into out; returns the length. Plain
// loops only: safe in a signal handler.
std::size_t formatScreenLogFrame(char* out, const Screen& screen, const char* event,
                                 const GlyphTable& glyphs);

std::string screenLogFrame(const Screen& screen, const char* event);

}  // namespace lumov
