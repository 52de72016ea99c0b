/*
 * Checks the code page mapping from three sides: chosen codes against their exact characters, the
 * length in bytes of the result for all 256 codes, and a whole string that holds a control byte
 * and a byte 0.
 */
#include "foundation/cp437.h"

#include <gtest/gtest.h>

namespace lumov {

namespace {

TEST(Cp437, MapsCodesToUnicode) {
  struct Case {
    unsigned char code;
    const char* expected;
  };
  const Case cases[] = {
      {0, " "},    {1, "☺"},    {2, "☻"},    {7, "•"},         {13, "♪"},   {26, "→"},
      {27, "←"},   {31, "▼"},   {32, " "},   {65, "A"},        {126, "~"},  {127, "⌂"},
      {128, "Ç"},  {0xB3, "│"}, {0xC9, "╔"}, {0xDB, "█"},      {0xE1, "ß"}, {0xE6, "µ"},
      {0xF9, "∙"}, {0xFA, "·"}, {0xFE, "■"}, {0xFF, "\u00A0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.code));
    EXPECT_EQ(cp437ToUtf8(c.code), c.expected);
  }
}

TEST(Cp437, EveryCodeIsOneCharacter) {
  for (int code = 0; code < 256; ++code) {
    std::string_view utf8 = cp437ToUtf8(static_cast<unsigned char>(code));
    ASSERT_FALSE(utf8.empty()) << code;
    // 127 is outside the one-byte range: its ⌂ takes three bytes in UTF-8.
    ASSERT_EQ(utf8.size() == 1, (code >= 32 && code < 127) || code == 0) << code;
  }
}

TEST(Cp437, TextToUtf8MapsEveryByte) {
  // The length 7 keeps the byte 0 in the string.
  EXPECT_EQ(textToUtf8(std::string("A\x1B[2J\0\xE1", 7)), "A←[2J ß");
  EXPECT_EQ(textToUtf8(""), "");
}

}  // namespace

}  // namespace lumov
