// The old listings that putInPlace held, waiting to be let go of, so that
// freeing their blocks is no part of the program's time. One path lets go of
// each: whichever thread takes it from here. A worker that takes one only
// does it sooner than the program does when its work ahead ends
// (letGoOfOldListings). Every function is safe on any thread and never raises.
#pragma once

#include "foundation/disk.h"

namespace lumov {

// Kept to be let go of later while fewer than `room` wait; otherwise, or when
// there is no memory to keep it, let go of here. True when kept.
bool letGoOfLater(OldListing oldListing, int room) noexcept;
// One old listing that waits let go of: false when none waits.
bool letGoOfOneOldListing() noexcept;
// Every old listing that waits let go of now.
void letGoOfOldListings() noexcept;
bool oldListingsWait() noexcept;

}  // namespace lumov
