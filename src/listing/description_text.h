// The text of a description file taken from an upload (FILE_ID.DIZ, DESC.SDI),
// made into one line for a listing entry.
#pragma once

#include <string>

namespace lumov {

// The bytes up to the first byte 26; CR, LF and TAB as blanks, every other byte
// below 32 and 127 dropped, runs of blanks as one, no blank at either end.
std::string descriptionLine(const std::string& bytes);

}  // namespace lumov
