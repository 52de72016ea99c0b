/*
 * Turns a screen into one text frame. fillGlyphTable copies each character's UTF-8 into a flat
 * table beforehand, so formatScreenLogFrame only reads that table, the screen and the event, and
 * writes through a bare pointer with no allocation. screenLogFrame joins the two for ordinary
 * callers: it fills its own table on the first call, formats into a string of full capacity and
 * trims that to the length written.
 */
#include "platform/screen_log.h"

#include "foundation/cp437.h"

namespace lumov {

namespace {

// Digits are found lowest first and copied out in reverse: 24 is held as 4, 2. A negative n is
// written as 0. No terminator is added; the result is the next free position.
char* putNumber(char* out, int n) {
  char digits[12];
  int count = 0;
  unsigned value = n < 0 ? 0u : static_cast<unsigned>(n);
  do {
    digits[count++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  while (count > 0) *out++ = digits[--count];
  return out;
}

}  // namespace

void fillGlyphTable(GlyphTable& table) {
  for (int code = 0; code < 256; ++code) {
    std::string_view glyph = cp437ToUtf8(static_cast<unsigned char>(code));
    std::size_t length = glyph.size() < 4 ? glyph.size() : 4;
    for (std::size_t i = 0; i < length; ++i) table.bytes[code][i] = glyph[i];
    table.length[code] = static_cast<unsigned char>(length);
  }
}

std::size_t formatScreenLogFrame(char* out, const Screen& screen, const char* event,
                                 const GlyphTable& glyphs) {
  char* p = out;
  for (const char* c = "=== "; *c; ++c) *p++ = *c;
  // A longer event is cut here, since the frame's capacity counts on maxEventLength.
  for (std::size_t i = 0; i < maxEventLength && event[i]; ++i) *p++ = event[i];
  *p++ = ' ';
  p = putNumber(p, screen.row);
  *p++ = ' ';
  p = putNumber(p, screen.column);
  *p++ = '\n';
  for (const auto& cells : screen.cells) {
    for (const Cell& cell : cells) {
      for (int i = 0; i < glyphs.length[cell.character]; ++i)
        *p++ = glyphs.bytes[cell.character][i];
    }
    *p++ = '\n';
  }
  for (const auto& cells : screen.cells) {
    for (const Cell& cell : cells) {
      // Only the low five bits count, so the digit cannot pass V: 31 gives 'A' + 21.
      int colour = cell.colour & 31;
      *p++ = static_cast<char>(colour < 10 ? '0' + colour : 'A' + colour - 10);
    }
    *p++ = '\n';
  }
  return static_cast<std::size_t>(p - out);
}

std::string screenLogFrame(const Screen& screen, const char* event) {
  static GlyphTable glyphs = [] {
    GlyphTable table;
    fillGlyphTable(table);
    return table;
  }();
  std::string frame(screenLogFrameCapacity, '\0');
  frame.resize(formatScreenLogFrame(frame.data(), screen, event, glyphs));
  return frame;
}

}  // namespace lumov
