// Listings put in place by a few threads of their own, so that the program
// goes on converting while the host writes them out and renames them. As soon
// as a job comes, any of the threads makes it durable, gives it its permission
// bits and owner, and closes it; these need no order. Once released, and
// strictly in the order they came, one at a time, each durable job is renamed
// over its target. After a failure no later job is renamed nor begins: those
// are dropped.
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
// The job, and every one before it, may be renamed once durable.
void releasePlacement(long ticket) noexcept;
// Releases the job and waits until it is done: 0 when it is in place (its old
// listing is let go just after, on the thread that renamed it), else the run-time error number of its failure, the file
// written aside removed and forgotten. A job that can no longer be renamed,
// after an earlier one failed, gives that failure.
int awaitPlacement(long ticket);
// The job is never to be placed: the file written aside is closed, removed and
// forgotten. For the jobs after a failure, which are never renamed.
void dropPlacement(long ticket) noexcept;

}  // namespace lumov
