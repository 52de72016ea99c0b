// The run-time error numbers of failed Windows calls (GetLastError codes).
#pragma once

#include <cstdint>

namespace lumov {

int errorForWindows(std::uint32_t code);
// A sharing or lock violation: another program (a virus scanner, an indexer)
// holds the file for a moment.
bool isSharingViolation(std::uint32_t code);

}  // namespace lumov
