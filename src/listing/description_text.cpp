#include "listing/description_text.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>

#include "foundation/cp437.h"

namespace lumov {

namespace {

constexpr char endOfText = 26;
constexpr char escape = 27;

// A SAUCE record: the last 128 bytes of an art file, with the count of the
// 64-byte comment lines of the COMNT block before it at offset 104.
constexpr std::size_t sauceSize = 128;
constexpr std::size_t sauceCommentCount = 104;
constexpr std::size_t commentLineSize = 64;

std::string_view textBeforeEnd(std::string_view bytes) {
  const std::size_t end = bytes.find(endOfText);
  if (end != std::string_view::npos) return bytes.substr(0, end);
  if (bytes.size() < sauceSize) return bytes;
  std::size_t record = bytes.size() - sauceSize;
  if (bytes.substr(record, 7) != "SAUCE00") return bytes;
  const std::size_t lines = static_cast<unsigned char>(bytes[record + sauceCommentCount]);
  const std::size_t comments = 5 + commentLineSize * lines;
  if (lines > 0 && record >= comments && bytes.substr(record - comments, 5) == "COMNT") {
    record -= comments;
  }
  return bytes.substr(0, record);
}

// One character of UTF-8 at the start of bytes: its length, or 0 when the
// bytes are no UTF-8 there, or -1 when they end inside a character that
// began well.
// Kept whole: the rules of UTF-8, one branch each.
// NOLINTNEXTLINE(readability-function-cognitive-complexity)
int utf8Length(std::string_view bytes, char32_t& character) {
  const unsigned char lead = static_cast<unsigned char>(bytes[0]);
  int length;
  unsigned char low = 0x80, high = 0xBF;  // what the second byte may be
  if (lead < 0x80) {
    character = lead;
    return 1;
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    character = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    character = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;   // no overlong form
    if (lead == 0xED) high = 0x9F;  // no surrogate
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    character = lead & 0x07;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;  // nothing past U+10FFFF
  } else {
    return 0;
  }
  for (int i = 1; i < length; ++i) {
    if (static_cast<std::size_t>(i) >= bytes.size()) return -1;
    const unsigned char next = static_cast<unsigned char>(bytes[i]);
    if (next < (i == 1 ? low : 0x80) || next > (i == 1 ? high : 0xBF)) return 0;
    character = (character << 6) | (next & 0x3F);
  }
  return length;
}

// The characters of codes 128 to 255, by their Unicode value, for a binary search.
using CodeOf = std::pair<char32_t, unsigned char>;

const std::array<CodeOf, 128>& upperHalfCodes() {
  static const std::array<CodeOf, 128> codes = [] {
    std::array<CodeOf, 128> table{};
    for (int code = 128; code < 256; ++code) {
      char32_t character = 0;
      utf8Length(cp437ToUtf8(static_cast<unsigned char>(code)), character);
      table[code - 128] = {character, static_cast<unsigned char>(code)};
    }
    std::sort(table.begin(), table.end());
    return table;
  }();
  return codes;
}

// Characters with no code among 128 to 255 that stand for one text or another:
// dashes, quotes, the ellipsis, signs and blanks; the soft hyphen stands for
// nothing. The no-break space has code 255, which a listing shows as nothing.
struct StandIn {
  char32_t first, last;
  std::string_view text;
};
constexpr StandIn standIns[] = {
    {0x00A0, 0x00A0, " "},  {0x00A9, 0x00A9, "(c)"}, {0x00AD, 0x00AD, ""},  {0x00AE, 0x00AE, "(R)"},
    {0x2000, 0x200A, " "},  {0x2010, 0x2015, "-"},   {0x2018, 0x201B, "'"}, {0x201C, 0x201F, "\""},
    {0x2022, 0x2022, "*"},  {0x2026, 0x2026, "..."}, {0x202F, 0x202F, " "}, {0x2032, 0x2032, "'"},
    {0x2033, 0x2033, "\""}, {0x2122, 0x2122, "TM"},  {0x2212, 0x2212, "-"},
};

// A character beyond ASCII as code page 437: its stand-in, else its code among
// 128 to 255, else a blank, so that the words around it never join.
void appendBeyondAscii(char32_t character, std::string& converted) {
  for (const StandIn& standIn : standIns) {
    if (character >= standIn.first && character <= standIn.last) {
      converted += standIn.text;
      return;
    }
  }
  const std::array<CodeOf, 128>& codes = upperHalfCodes();
  auto found = std::lower_bound(codes.begin(), codes.end(), CodeOf{character, 0});
  const bool hasCode = found != codes.end() && found->first == character;
  converted.push_back(hasCode ? static_cast<char>(found->second) : ' ');
}

// The text as code page 437 when it is UTF-8 beyond ASCII; as it is otherwise.
std::string fromUtf8(std::string_view text) {
  if (std::all_of(text.begin(), text.end(),
                  [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
    return std::string(text);
  }
  std::string converted;
  converted.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    char32_t character = 0;
    const int length = utf8Length(text.substr(at), character);
    if (length == 0) return std::string(text);
    if (length < 0) break;  // cut off within its last character
    at += static_cast<std::size_t>(length);
    if (character < 0x80) {
      converted.push_back(static_cast<char>(character));
    } else {
      appendBeyondAscii(character, converted);
    }
  }
  return converted;
}

bool within(char c, unsigned char low, unsigned char high) {
  const unsigned char byte = static_cast<unsigned char>(c);
  return byte >= low && byte <= high;
}

// ESC [ with parameter, intermediate and final bytes; ESC with intermediate and
// final bytes; a lone ESC. An ESC [ without its final byte is ESC with the
// final byte "[".
// Kept whole: one scan over the grammar of escape sequences.
// NOLINTNEXTLINE(readability-function-cognitive-complexity)
std::string withoutEscapeSequences(const std::string& text) {
  std::string kept;
  kept.reserve(text.size());
  const std::size_t size = text.size();
  for (std::size_t at = 0; at < size; ++at) {
    if (text[at] != escape) {
      kept.push_back(text[at]);
      continue;
    }
    std::size_t end = at + 1;
    if (end < size && text[end] == '[') {
      ++end;
      while (end < size && within(text[end], 0x30, 0x3F)) ++end;
      while (end < size && within(text[end], 0x20, 0x2F)) ++end;
      at = end < size && within(text[end], 0x40, 0x7E) ? end : at + 1;
    } else {
      while (end < size && within(text[end], 0x20, 0x2F)) ++end;
      if (end < size && within(text[end], 0x30, 0x7E)) at = end;
    }
  }
  return kept;
}

bool isArt(char c) {
  return within(c, 176, 223) || static_cast<unsigned char>(c) == 254;
}

bool isLetterOrDigit(char c) {
  return within(c, '0', '9') || within(c, 'A', 'Z') || within(c, 'a', 'z') || within(c, 128, 165);
}

// Appends the words of one line after those already in line.
void appendWords(std::string_view words, std::string& line) {
  for (char c : words) {
    if (c == ' ') {
      if (!line.empty() && line.back() != ' ') line.push_back(' ');
    } else {
      line.push_back(c);
    }
  }
}

// The lines that hold a letter or digit, joined; tabs and commas as blanks,
// other control bytes dropped.
std::string joinedLines(const std::string& text) {
  std::string line;
  std::string part;
  const std::size_t size = text.size();
  for (std::size_t start = 0; start <= size;) {
    std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string::npos) end = size;
    part.clear();
    bool holdsWord = false;
    for (std::size_t i = start; i < end; ++i) {
      char c = text[i];
      if (c == '\t' || c == ',') c = ' ';
      if (within(c, 0, 31) || c == 127) continue;
      holdsWord = holdsWord || isLetterOrDigit(c);
      part.push_back(c);
    }
    if (holdsWord) {
      appendWords(" ", line);
      appendWords(part, line);
    }
    if (end == size) break;
    start = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
  }
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return line;
}

}  // namespace

// The writer splits a text of more than 45 characters at its last blank among
// characters 1 to 39 (R, the rest, after that blank), or else after character
// 45 (R from character 46); the continuation line is 33 columns and R.
std::string cutToListing(const std::string& text) {
  constexpr std::size_t longestOneLine = 45, lastBreak = 39, longestRest = 46;
  if (text.size() <= longestOneLine) return text;
  const std::size_t blank = text.rfind(' ', lastBreak - 1);
  const std::size_t rest = blank == std::string::npos ? longestOneLine : blank + 1;
  if (text.size() - rest <= longestRest) return text;
  // The last blank among R's first 47 characters, but not R's first.
  const std::size_t cut = text.rfind(' ', rest + longestRest);
  return text.substr(0, cut != std::string::npos && cut > rest ? cut : rest + longestRest);
}

std::string descriptionLine(const std::string& bytes) {
  std::string text = withoutEscapeSequences(fromUtf8(textBeforeEnd(bytes)));
  std::replace_if(text.begin(), text.end(), isArt, ' ');
  return cutToListing(joinedLines(text));
}

}  // namespace lumov
