#include "foundation/cp437.h"

#include <array>

namespace lumov {

namespace {

// All 256 characters in code order, as UTF-8. Code 0 shows as a blank.
constexpr char kCharacters[] =
    " ☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼"
    " !\"#$%&'()*+,-./0123456789:;<=>?"
    "@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_"
    "`abcdefghijklmnopqrstuvwxyz{|}~⌂"
    "ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒ"
    "áíóúñÑªº¿⌐¬½¼¡«»░▒▓│┤╡╢╖╕╣║╗╝╜╛┐"
    "└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀"
    "αßΓπΣσµτΦΘΩδ∞φε∩≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00A0";

constexpr bool isLeadByte(char c) {
  return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
}

// The UTF-8 form of every code, sliced out of kCharacters once, at compile time.
constexpr std::array<std::string_view, 256> makeTable() {
  std::array<std::string_view, 256> table{};
  std::size_t size = sizeof kCharacters - 1, at = 0;
  for (std::size_t code = 0; code < 256 && at < size; ++code) {
    std::size_t end = at + 1;
    while (end < size && !isLeadByte(kCharacters[end])) ++end;
    table[code] = std::string_view(kCharacters + at, end - at);
    at = end;
  }
  return table;
}

constexpr std::array<std::string_view, 256> kTable = makeTable();
static_assert(kTable[255] == "\u00A0" && kTable[27] == "←" && kTable[127] == "⌂",
              "the table must hold exactly 256 characters");

}  // namespace

std::string_view cp437ToUtf8(unsigned char code) {
  return kTable[code];
}

std::string textToUtf8(const std::string& text) {
  std::string result;
  result.reserve(text.size());
  for (char c : text) result += kTable[static_cast<unsigned char>(c)];
  return result;
}

}  // namespace lumov
