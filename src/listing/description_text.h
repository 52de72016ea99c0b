// The text of a description file taken from an upload (FILE_ID.DIZ, DESC.SDI),
// made into the one line a sysop would write for the entry: the words of its
// lines, without the art, colour codes and rulers around them, cut to what
// the listing shows within 80 columns.
#pragma once

#include <string>

namespace lumov {

// In this order:
// 1. The text ends at the first byte 26; without one, a SAUCE record at the
//    end (and its COMNT block) is cut off.
// 2. A text that is valid UTF-8 and holds bytes of 128 or more is read as
//    UTF-8: dashes, quotes, the ellipsis, (c), (R), TM, the bullet and the
//    blanks of typesetting become their ASCII forms, the soft hyphen goes,
//    other characters with a code among 128 to 255 of code page 437 become
//    that code, and any other becomes a blank. An incomplete character at the
//    end goes.
// 3. Escape sequences (ESC [ ... final, ESC intermediates final, a lone ESC)
//    are removed whole.
// 4. Box-drawing, block and shading characters (176 to 223, 254) become blanks.
// 5. Lines end at CR, LF or CR LF; tabs become blanks, other control bytes go;
//    a line without a letter or digit (ASCII, or 128 to 165) goes.
// 6. Commas become blanks; the lines are trimmed and joined with one blank, and
//    runs of blanks become one.
// 7. The line is cut to the listing's two lines (cutToListing).
std::string descriptionLine(const std::string& bytes);

// What of a kept description the listing shows within 80 columns: the part
// after the split (see writeListingEntry) is cut to 46 characters, before a
// blank where it has one.
std::string cutToListing(const std::string& text);

}  // namespace lumov
