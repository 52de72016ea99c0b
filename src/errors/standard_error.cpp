// The lines a failed run leaves on standard error, one for each report begun.
#include <cstddef>

#include "errors/errors.h"
#include "foundation/cp437.h"

namespace lumov {

namespace {

struct Character {
  std::size_t size = 0;  // 0: no valid UTF-8 character starts here
  unsigned long code = 0;
};

Character utf8CharacterAt(const std::string& text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  Character c;
  if (lead < 0x80) return Character{1, lead};
  if (lead >= 0xC2 && lead <= 0xDF) {
    c = Character{2, lead & 0x1Fu};
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    c = Character{3, lead & 0x0Fu};
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    c = Character{4, lead & 0x07u};
  } else {
    return Character{};
  }
  if (at + c.size > text.size()) return Character{};
  for (std::size_t i = 1; i < c.size; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return Character{};
    c.code = (c.code << 6) | (byte(at + i) & 0x3Fu);
  }
  // Overlong forms, surrogates and what lies beyond Unicode are no UTF-8.
  const unsigned long smallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (c.code < smallest[c.size] || c.code > 0x10FFFF || (c.code >= 0xD800 && c.code <= 0xDFFF)) {
    return Character{};
  }
  return c;
}

bool isControl(unsigned long code) {
  return code < 0x20 || (code >= 0x7F && code <= 0x9F);
}

}  // namespace

std::string hostPathText(const std::string& path) {
  std::string shown;
  for (std::size_t at = 0; at < path.size();) {
    const Character c = utf8CharacterAt(path, at);
    if (c.size == 0) return textToUtf8(path);
    for (std::size_t i = at; i < at + c.size; ++i) {
      // A control character is shown as the screen shows its bytes, so that
      // nothing in a name acts on the terminal.
      if (isControl(c.code)) {
        shown += cp437ToUtf8(static_cast<unsigned char>(path[i]));
      } else {
        shown += path[i];
      }
    }
    at += c.size;
  }
  return shown;
}

std::string hostPathSuffix(const RunTimeError& failure) {
  if (failure.hostPath.empty() || failure.hostPath == failure.name) return "";
  return " = " + hostPathText(failure.hostPath);
}

std::string reportLine(const std::string& message, const RunTimeError& failure) {
  std::string line = textToUtf8(message);
  if (!failure.name.empty()) {
    line += " (" + textToUtf8(failure.name) + hostPathSuffix(failure) + ")";
  }
  return line;
}

}  // namespace lumov
