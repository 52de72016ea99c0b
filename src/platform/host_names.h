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
// A component beyond ASCII (code page 437 bytes) that is not there in either
// letter case is looked for in its UTF-8 form, as the host's tools write names.
std::string resolveHostPath(const std::string& name);
// The host path a name leads to, for telling the operator which file a failure
// concerns: resolveHostPath's, or, where that fails, the directories found so
// far followed by the rest of the name as given; below the working directory
// when relative; "" for an empty name or a drive without a directory. Never
// raises.
std::string hostPathOf(const std::string& name) noexcept;

// The names in a host directory but "." and "..", in byte order; a failure to
// list raises. Safe on any thread.
std::vector<std::string> directoryNames(const std::string& directory);

// The directory part of a host path ("." for a bare name).
std::string parentOf(const std::string& path);
std::string joinPath(const std::string& directory, const std::string& component);

}  // namespace lumov
