// Directories converted by worker threads ahead of their turn. A worker runs
// the same conversion the program runs in turn (convertPart) and keeps what
// it gives in parts, at most a few ahead; the program takes them in order and
// alone makes them visible. Nothing a worker does is seen until then, and a
// failure a worker meets is only kept: the program does that directory again
// in its turn.
#pragma once

#include <exception>
#include <memory>

#include "listing/directory_conversion.h"

namespace lumov {

struct WorkAhead;  // one directory's conversion in the workers' hands (work_ahead.cpp)

// How many workers there may be; 0 when directories are not to be converted
// ahead (one processor, or no thread could be started).
int workersAtHand();
// No worker holds any work, not even work given up that it has yet to let
// go, and no old listing waits to be let go of.
bool workersIdle();

// The works not yet let go of, given up or not, by whichever thread holds
// them: each holds at most one file written aside.
int worksNotLetGo() noexcept;

// The conversion goes to the workers, which open its files, ahead of its turn.
std::shared_ptr<WorkAhead> startWorkAhead(std::unique_ptr<DirectoryConversion> conversion);
DirectoryConversion& conversionOf(WorkAhead& work);
// The next part, waited for: false once there are none, the conversion
// ended or failed (failureOf). When no worker has taken it yet, the program
// converts that part itself.
bool takePart(WorkAhead& work, ConvertedPart& part);
std::exception_ptr failureOf(WorkAhead& work);

// An idle worker woken to let go of the old listings that wait
// (old_listings.h), so that freeing them costs the program nothing; with no
// worker they are let go of here.
void wakeAWorkerToLetGo() noexcept;
// Every worker ended and joined, once each has let go of the work it holds
// (stopped first: abandonWork, stopWorkAndWait), its stack and the parts kept for
// reuse given back, and every old listing let go of here. Workers are started again
// when next wanted.
void endWorkers() noexcept;

// The work is given up, never waited for: its files are closed, and the
// listing written aside removed, by whichever thread lets go of it last.
void abandonWork(std::shared_ptr<WorkAhead> work) noexcept;
// The work is given up, and its files closed and the listing written aside
// removed before this returns: a worker stops at its next line. For the
// resources it holds, which the program needs again.
void stopWorkAndWait(std::shared_ptr<WorkAhead> work) noexcept;

}  // namespace lumov
