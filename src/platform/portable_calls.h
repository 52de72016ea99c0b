// Host calls that POSIX does not have, each with what POSIX offers instead
// where the host lacks it (cmake/platform_checks.cmake tells which).
#pragma once

#include <sys/stat.h>
#include <time.h>

namespace lumov {

// A descriptor that holds the file a path names (not a link's target) without
// reading it, or -1. Never blocks, and never makes a terminal the controlling one.
int openReference(const char* path) noexcept;

// The flags that open a directory only to look names up in it (O_DIRECTORY and
// the least access that allows it). Without O_PATH or O_SEARCH that is read
// access, so a directory this user may search but not list cannot be walked.
int lookupDirectoryFlags() noexcept;

// mkstemp with the descriptor closed on exec.
int makeTemporaryFile(char* templ) noexcept;

// When the file's content last changed, to the precision the host keeps.
timespec modificationTime(const struct stat& info) noexcept;

}  // namespace lumov
