// How far work may run ahead of the directory in turn. Every bound on what
// that work holds at once (directories open, files written aside, listings
// waiting to be put in place) follows from these and is checked where it is
// used.
#pragma once

namespace lumov {

// Directories converted or waiting beside the one in turn.
constexpr int directoriesAhead = 8;
// Files written aside at once: one for each work ahead not yet let go of,
// given up or not, and one for the directory in turn. The conversion pass
// opens a directory ahead only while there is room for its file, here and
// in the host's room (Host::roomForFilesWrittenAside).
constexpr int filesWrittenAside = directoriesAhead + 1;

}  // namespace lumov
