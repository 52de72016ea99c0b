// Listings put in place by a thread of their own, so that the program goes on
// converting while the host writes them out and renames them. A job's
// write-back starts as soon as it comes; once released, and strictly in the
// order they came, each is made durable, given its permission bits and owner,
// closed and renamed over its target. After a failure no later job begins:
// those are dropped.
#pragma once

#include <string>

namespace lumov {

struct PlacementJob {
  int descriptor = -1;  // the file written aside, owned by the job
  unsigned mode = 0;
  long owner = -1;  // -1: this user's
  long group = -1;
  std::string temporary;  // its host path
  std::string target;     // the host path it replaces
};

// The job done at once on this thread: 0, or the run-time error number of its
// failure, the file written aside removed. Either way it is forgotten.
int placeNow(PlacementJob& work) noexcept;

// Takes the job and gives its ticket; 0 when it cannot (no memory), the job
// left with the caller.
long queuePlacement(PlacementJob& work) noexcept;
// The job, and every one before it, may be placed now.
void releasePlacement(long ticket) noexcept;
// Releases the job and waits until it is done: 0 when it is in place, else the run-time error
// number of its failure, the file written aside removed and forgotten. A job
// that can no longer begin, after an earlier one failed, gives that failure.
int awaitPlacement(long ticket);
// The job is never to be placed: the file written aside is closed, removed and
// forgotten. For the jobs after a failure, which never begin.
void dropPlacement(long ticket) noexcept;

}  // namespace lumov
