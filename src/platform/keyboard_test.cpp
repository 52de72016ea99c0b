#include "platform/keyboard.h"

#include <gtest/gtest.h>

namespace lumov {

namespace {

std::string scan(int code) {
  return std::string{'\0', static_cast<char>(code)};
}

TEST(KeyDecoding, OneKeystrokeEach) {
  struct Case {
    std::string input;
    bool complete;
    std::size_t length;  // 0: waits for more bytes
    std::string keystroke;
  };
  const Case cases[] = {
      {"a", false, 1, "a"},
      {"\r\x1b[A", false, 1, "\r"},
      {"\x1b[A", false, 3, scan(0x48)},  // cursor up
      {"\x1b[Bx", false, 3, scan(0x50)},
      {"\x1bOD", false, 3, scan(0x4B)},  // application mode left
      {"\x1b[1;5C", false, 6, scan(0x4D)},
      {"\x1bOP", false, 3, scan(0x3B)},      // F1
      {"\x1bOS", false, 3, scan(0x3E)},      // F4
      {"\x1b[15~", false, 5, scan(0x3F)},    // F5
      {"\x1b[21~", false, 5, scan(0x44)},    // F10
      {"\x1b[23~", false, 5, scan(0x85)},    // F11
      {"\x1b[24;2~", false, 7, scan(0x86)},  // shifted F12
      {"\x1b[[B", false, 4, scan(0x3C)},     // Linux console F2
      {"\x1b[H", false, 3, scan(0x47)},
      {"\x1b[4~", false, 4, scan(0x4F)},
      {"\x1b[5~", false, 4, scan(0x49)},
      {"\x1b[3~", false, 4, scan(0x53)},
      {"\x1b[99~", false, 5, scan(0)},  // well formed, unknown
      {"\x1b[<0;12;5M", false, 10, scan(0)},
      {"\x1b", false, 0, ""},
      {"\x1b", true, 1, "\x1b"},  // a lone ESC
      {"\x1b[", false, 0, ""},
      {"\x1b[1;", true, 1, "\x1b"},
      {"\x1b[[", false, 0, ""},
      {"\x1bx", false, 2, scan(0)},    // Alt+x: one key
      {"\xc3\xa9", false, 2, "\xc3"},  // é typed on a UTF-8 terminal: one key
      {"\xe2\x82\xac!", false, 3, "\xe2"},
      {"\xe2\x82", false, 0, ""},
      {"\xe2\x82", true, 2, "\xe2"},
      {"\xc3x", false, 1, "\xc3"},  // a lead byte without its continuation
      {"\x81", false, 1, "\x81"},
      {"\x1b\x1b[A", false, 1, "\x1b"},
      {"\x1b[1\x03", false, 1, "\x1b"},
      {std::string("\0", 1), false, 1, std::string("\0", 1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.input));
    DecodedKey key = decodeKey(c.input, c.complete);
    EXPECT_EQ(key.length, c.length);
    if (c.length) {
      EXPECT_EQ(key.keystroke, c.keystroke);
    }
  }
}

TEST(KeyDecoding, EndlessSequenceEndsAsOneKey) {
  std::string input = "\x1b[" + std::string(100, '1');
  DecodedKey key = decodeKey(input, false);
  EXPECT_GT(key.length, 2u);
  EXPECT_LE(key.length, input.size());
  EXPECT_EQ(key.keystroke, scan(0));
}

}  // namespace

}  // namespace lumov
