// FILE_ID.DIZ texts of the kind real uploads carry, for the tests of the
// descriptions taken from them.
#pragma once

#include <string>

#include "support/repeated_text.h"

namespace lumov {

// Two empty lines on top, a box-drawn header, ANSI colour codes, a tab, a long
// line, CR LF ends and a final byte 26.
inline const std::string typicalDiz =
    "\r\n\r\n"
    "\xc9" +
    repeated("\xcd", 40) +
    "\xbb\r\n"
    "\xba  WIDGET 2.1 - the best widget ever  \xba\r\n"
    "\xc8" +
    repeated("\xcd", 40) +
    "\xbc\r\n"
    "\x1b[1;33mANSI colour line\x1b[0m in yellow\r\n"
    "Free\tfor all, no strings attached.\r\n"
    "Runs on DOS 3.3 or later and needs 512K of memory and a hard disk to hold it all.\r\n"
    "\x1a";

}  // namespace lumov
