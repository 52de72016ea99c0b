// The program's own notices on its screens, each at the length its place holds.
#pragma once

#include <string_view>

namespace lumov {

// Title screen: row 5 from column 23 (36 characters) and row 6 from column 32 (19).
inline constexpr std::string_view titleNotice = "Lumov: listing converter for ProDoor";
inline constexpr std::string_view rightsNotice = "(c) 2026 Lumov team";

// Error banner: row 5 from column 26 (31) and the bracketed notice of row 6 (21).
inline constexpr std::string_view bannerNotice = "Listing conversion has stopped.";
inline constexpr std::string_view bannerBracketNotice = " Read the error log! ";

// Help page 1: the two support lines under the syntax guide (80 each).
inline constexpr std::string_view helpSupportLine1 =
    "  Questions or problems? The README and the DOCS that came with Lumov help.     ";
inline constexpr std::string_view helpSupportLine2 =
    "  Bug reports: send the error log Lumov.Err and what the screen showed.         ";

// The thanks block's support line (77).
inline constexpr std::string_view thanksSupportLine =
    "      Support: the README and the DOCS of Lumov answer most questions.       ";

}  // namespace lumov
