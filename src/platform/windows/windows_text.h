// The program's code page 437 texts and UTF-8 as Windows' UTF-16.
#pragma once

#include <string>

namespace lumov {

// A name's bytes as UTF-16: ASCII as it is, 128 to 255 by the standard table.
std::wstring wideFromCp437(const std::string& text);
// The reverse; a character that code page 437 lacks becomes "?".
std::string cp437FromWide(const std::wstring& text);
// The character a code shows on the screen, as cp437ToUtf8 gives it.
wchar_t glyphOfCp437(unsigned char code);

// In small letters, as the file system matches names.
std::wstring inSmallLetters(std::wstring text);

std::wstring wideFromUtf8(const std::string& text);
std::string utf8FromWide(const std::wstring& text);

}  // namespace lumov
