// The program's file names on a POSIX host.
#pragma once

#include <string>
#include <vector>

namespace lumov {

// The host path of a name: "\" and "/" separate, "X:" is the directory in
// LUMOV_DRIVE_X, "." and ".." resolve on the name, and each component matches an
// existing entry without regard to letter case (exact spelling first; a missing
// last one keeps its spelling). Empty name: 52; unmapped drive or missing
// directory: 76; a component the host refuses: 64. A directory that cannot be
// examined or listed raises the error of that failure.
std::string resolveHostPath(const std::string& name);

// The names in a host directory but "." and "..", in byte order; a failure to
// list raises. Safe on any thread.
std::vector<std::string> directoryNames(const std::string& directory);

// The directory part of a host path ("." for a bare name).
std::string parentOf(const std::string& path);
std::string joinPath(const std::string& directory, const std::string& component);

}  // namespace lumov
