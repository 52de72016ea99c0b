// Code page 437 shown as Unicode: the terminal, the screen log and messages on
// standard error use the same mapping.
#pragma once

#include <string>
#include <string_view>

namespace lumov {

// UTF-8 of the character with that code: the graphic forms for 1 to 31 and 127
// (☺ ... ▼, ⌂), a blank for 0, the standard table for 128 to 255.
std::string_view cp437ToUtf8(unsigned char code);

std::string textToUtf8(const std::string& text);

}  // namespace lumov
