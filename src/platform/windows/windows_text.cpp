#include "platform/windows/windows_text.h"

#include <windows.h>

#include <map>

#include "foundation/cp437.h"

namespace lumov {

namespace {

// The UTF-16 of a character of 128 to 255 (one unit: all lie in the BMP).
wchar_t wideOf(unsigned char code) {
  const std::wstring wide = wideFromUtf8(std::string(cp437ToUtf8(code)));
  return wide.empty() ? L'?' : wide[0];
}

const std::map<wchar_t, char>& cp437OfWide() {
  static const std::map<wchar_t, char> table = [] {
    std::map<wchar_t, char> made;
    for (int code = 128; code < 256; ++code)
      made[wideOf(static_cast<unsigned char>(code))] = static_cast<char>(code);
    return made;
  }();
  return table;
}

}  // namespace

std::wstring wideFromCp437(const std::string& text) {
  std::wstring wide;
  wide.reserve(text.size());
  for (char c : text) {
    const unsigned char code = static_cast<unsigned char>(c);
    wide += code < 128 ? static_cast<wchar_t>(code) : wideOf(code);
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

std::wstring wideFromUtf8(const std::string& text) {
  if (text.empty()) return L"";
  const int size = static_cast<int>(text.size());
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
