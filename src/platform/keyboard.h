// Keystrokes from the bytes a terminal sends: a function or cursor key arrives
// as an escape sequence and becomes one PC keystroke, code 0 and its scan code.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace lumov {

struct DecodedKey {
  std::size_t length = 0;  // bytes taken from the input; 0: wait for more
  std::string keystroke;
};

// The first keystroke of `pending` (not empty). An escape sequence cut short
// waits for more bytes unless `complete` says none are coming; then, like an ESC
// followed by anything that starts no sequence, the ESC alone is character 27.
// A well-formed sequence for a key that has no scan code gives scan code 0.
DecodedKey decodeKey(std::string_view pending, bool complete);

}  // namespace lumov
