/*
 * Converts between code page 437, UTF-8 and UTF-16. The code page tables are built on first use
 * from cp437ToUtf8, and the reverse table is made from the forward one, so both directions agree
 * for codes 128 to 255. Codes below 128 bypass the tables in both directions.
 */
#include "platform/windows/windows_text.h"

#include <windows.h>

#include <array>
#include <map>

#include "foundation/cp437.h"

namespace lumov {

namespace {

const std::map<wchar_t, char>& cp437OfWide() {
  static const std::map<wchar_t, char> table = [] {
    std::map<wchar_t, char> made;
    for (int code = 128; code < 256; ++code)
      made[glyphOfCp437(static_cast<unsigned char>(code))] = static_cast<char>(code);
    return made;
  }();
  return table;
}

}  // namespace

// One UTF-16 unit each: all 256 characters lie in the BMP.
wchar_t glyphOfCp437(unsigned char code) {
  static const auto table = [] {
    std::array<wchar_t, 256> glyphs{};
    for (int c = 0; c < 256; ++c) {
      const std::wstring wide =
          wideFromUtf8(std::string(cp437ToUtf8(static_cast<unsigned char>(c))));
      // An empty conversion leaves "?", so every code has a glyph.
      glyphs[static_cast<std::size_t>(c)] = wide.empty() ? L'?' : wide[0];
    }
    return glyphs;
  }();
  return table[code];
}

std::wstring wideFromCp437(const std::string& text) {
  std::wstring wide;
  wide.reserve(text.size());
  for (char c : text) {
    // Where char is signed, byte 0x9A would be negative and pass as ASCII in the comparison below.
    const unsigned char code = static_cast<unsigned char>(c);
    wide += code < 128 ? static_cast<wchar_t>(code) : glyphOfCp437(code);
  }
  return wide;
}

std::string cp437FromWide(const std::wstring& text) {
  std::string bytes;
  bytes.reserve(text.size());
  for (wchar_t c : text) {
    if (c < 128) {
      bytes += static_cast<char>(c);
      continue;
    }
    auto found = cp437OfWide().find(c);
    bytes += found == cp437OfWide().end() ? '?' : found->second;
  }
  return bytes;
}

std::wstring inSmallLetters(std::wstring text) {
  // Changes the copy in place by its length, without needing a closing null.
  CharLowerBuffW(text.data(), static_cast<DWORD>(text.size()));
  return text;
}

std::wstring wideFromUtf8(const std::string& text) {
  if (text.empty()) return L"";
  const int size = static_cast<int>(text.size());
  // The first call only counts the units and the second fills them. Zero is not a valid input
  // size, hence the early return for empty text.
  const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), size, wide.data(), length);
  return wide;
}

std::string utf8FromWide(const std::wstring& text) {
  if (text.empty()) return "";
  const int size = static_cast<int>(text.size());
  const int length =
      WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
  std::string bytes(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), size, bytes.data(), length, nullptr, nullptr);
  return bytes;
}

}  // namespace lumov
