// The program's names taken apart as DOS takes them, the same on every host:
// "\\" and "/" separate, a letter and ":" name a drive, "." and ".." resolve on
// the name itself.
#pragma once

#include <string>
#include <vector>

namespace lumov {

bool isAsciiLetter(char c);

// The components of a path whose separators are "/", empty ones and "." left
// out, ".." kept.
std::vector<std::string> pathComponents(const std::string& path);
// The components of a path whose separators are "/", after "." and ".." are
// resolved. Without a root (a relative host path) a ".." that would climb
// above the start is kept.
std::vector<std::string> splitComponents(const std::string& path, bool rooted);

}  // namespace lumov
