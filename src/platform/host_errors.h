// The run-time error numbers of failed host calls.
#pragma once

#include "foundation/disk.h"

namespace lumov {

// Opening or creating a file (ENOENT: 53 when reading, either way, else a
// missing directory).
int errorForOpen(int error, DiskAccess access);
// Using an open file: reading, writing, sizing, syncing, closing.
int errorForFault(int error);
// Examining a name or listing a directory; never "not found" (53): a directory
// that is gone is a missing directory part (76).
int errorForLookup(int error);

}  // namespace lumov
