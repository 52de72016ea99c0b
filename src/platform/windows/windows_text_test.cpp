#include "platform/windows/windows_text.h"

#include <string>

#include <gtest/gtest.h>

namespace lumov {

namespace {

// Every byte of 32 and more goes to UTF-16 and back unchanged, as the names of
// a folder are read back by the program that wrote them.
TEST(WindowsText, CodePage437NamesGoAndComeBack) {
  std::string all;
  for (int code = 32; code < 256; ++code) all += static_cast<char>(code);
  const std::wstring wide = wideFromCp437(all);
  ASSERT_EQ(wide.size(), all.size());
  EXPECT_EQ(wide[0x9a - 32], L'\u00dc');  // Ü
  EXPECT_EQ(wide[0xe1 - 32], L'\u00df');  // ß
  EXPECT_EQ(cp437FromWide(wide), all);
  EXPECT_EQ(cp437FromWide(L"\u20ac"), "?");  // no euro sign in code page 437
}

TEST(WindowsText, Utf8GoesAndComesBack) {
  const std::string text = "C:\\M\xc3\x9cSIK\\\xe2\x82\xac";
  EXPECT_EQ(wideFromUtf8(text), L"C:\\M\u00dcSIK\\\u20ac");
  EXPECT_EQ(utf8FromWide(wideFromUtf8(text)), text);
  EXPECT_EQ(wideFromUtf8(""), L"");
}

}  // namespace

}  // namespace lumov
