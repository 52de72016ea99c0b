// The files written aside that a signal must remove, so that an interrupted run
// leaves nothing beside the listings.
#pragma once

#include <string>

namespace lumov {

void rememberTemporary(const std::string& path);
void forgetTemporary(const std::string& path);
// Removes every remembered file; only calls that are safe in a signal handler.
void removeTemporaryFilesFromSignal() noexcept;

}  // namespace lumov
