#include "platform/background_placement.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <map>
#include <mutex>
#include <new>
#include <thread>

#include "foundation/disk.h"
#include "platform/host_errors.h"
#include "platform/pending_temporaries.h"
#include "platform/portable_calls.h"
#include "platform/system_calls.h"
#include "platform/threads.h"

namespace lumov {

namespace {

// fsync waits for the device, not the processor: a few threads keep it busy.
constexpr int placementThreads = 4;

enum class Stage {
  queued,    // not yet made durable
  securing,  // being made durable, given its bits and owner, and closed
  durable,   // waiting its turn to be renamed
  renaming,
  placed,  // in place; its old listing may still be being let go
  failed,  // its file written aside removed
};

struct Job {
  long ticket = 0;
  PlacementJob work;
  // The old listing, held from the durable stage until after the rename, so
  // that the rename only unlinks it and its pages and blocks are freed when
  // this closes, outside the strictly ordered stage; -1: none.
  int oldTarget = -1;
  Stage stage = Stage::queued;
  bool released = false;
  int failure = 0;
};

struct Placement {
  std::mutex lock;
  // Threads are woken only when they have something to do and nothing else
  // would wake them, the program only when it waits: waking threads for
  // nothing costs more than the work.
  std::condition_variable workArrived;  // idle threads wait here
  std::condition_variable changed;      // the program waits here for a job to be done
  int idleThreads = 0;
  int watchers = 0;
  std::map<long, Job> jobs;  // by ticket: in the order they came
  long nextTicket = 1;
  // The lowest job that failed, 0: none; no job after it is renamed or
  // begins, and they give its failure.
  long haltedAt = 0;
  int haltedBy = 0;
  bool threadsStarted = false;
  bool threadMissing = false;  // none could be started: the waiting thread does the work
};

// Never destroyed: the threads wait on it until the process ends.
Placement& placement() {
  static Placement* state = new Placement;
  return *state;
}

bool isDone(Stage stage) {
  return stage == Stage::placed || stage == Stage::failed;
}

// A job came or was released (one thread is enough: it looks for more when
// it finishes a step, as the busy ones do), or all may begin again.
void newWork(Placement& state, bool all = false) {
  if (state.idleThreads == 0) return;
  if (all) {
    state.workArrived.notify_all();
  } else {
    state.workArrived.notify_one();
  }
}

void tellWatchers(Placement& state) {
  if (state.watchers > 0) state.changed.notify_all();
}

void watch(Placement& state, std::unique_lock<std::mutex>& held) {
  ++state.watchers;
  state.changed.wait(held);
  --state.watchers;
}

// A thread is working on it with the lock let go.
bool isInHand(Stage stage) {
  return stage == Stage::securing || stage == Stage::renaming;
}

bool isHalted(const Placement& state, long ticket) {
  return state.haltedAt != 0 && ticket > state.haltedAt;
}

void halt(Placement& state, long ticket, int failure) {
  if (state.haltedAt != 0 && state.haltedAt < ticket) return;
  state.haltedAt = ticket;
  state.haltedBy = failure;
}

// Its own descriptor, outside the fault seam: the reference only defers the
// freeing of the old file, so a failure to take it changes nothing but the
// time the rename takes. Nor may a fault meant for the program's own calls
// land on it, made on these threads in no fixed order.
int holdOldTarget(const std::string& target) {
  return openReference(target.c_str());
}

void letGoOldTarget(int descriptor) {
  if (descriptor >= 0) ::close(descriptor);
}

// Closed, removed and forgotten: the job is never placed.
void discard(Job& job) noexcept {
  PlacementJob& work = job.work;
  if (work.descriptor >= 0) hostClose(work.descriptor);
  work.descriptor = -1;
  letGoOldTarget(job.oldTarget);
  job.oldTarget = -1;
  hostRemove(work.temporary.c_str());
  forgetTemporary(work.temporary);
}

// fsync, permission bits, owner, close: 0, or the failure, the file written
// aside then removed and forgotten. The descriptor is gone either way.
int makeDurable(PlacementJob& work) noexcept {
  const int descriptor = work.descriptor;
  work.descriptor = -1;
  int failure = 0;
  if (!hostSync(descriptor)) failure = errorForFault(errno);
  if (failure == 0 && !hostChangeMode(descriptor, static_cast<mode_t>(work.mode))) {
    failure = errorForFault(errno);
  }
  if (failure == 0 && work.owner >= 0 &&
      (static_cast<uid_t>(work.owner) != geteuid() || static_cast<gid_t>(work.group) != getegid())) {
    // Only root may give a file away; for anyone else the owner is this user.
    [[maybe_unused]] int ignored =
        fchown(descriptor, static_cast<uid_t>(work.owner), static_cast<gid_t>(work.group));
  }
  if (!hostClose(descriptor) && failure == 0) failure = errorForFault(errno);
  if (failure != 0) {
    hostRemove(work.temporary.c_str());
    forgetTemporary(work.temporary);
  }
  return failure;
}

// The durable file renamed over its target: 0, or the failure, the file
// written aside then removed. Forgotten either way.
int renameIntoPlace(PlacementJob& work) noexcept {
  int failure = 0;
  if (!hostRename(work.temporary.c_str(), work.target.c_str())) {
    failure = errorForOpen(errno, DiskAccess::write);
    hostRemove(work.temporary.c_str());
  }
  forgetTemporary(work.temporary);
  return failure;
}

// The lowest job not yet renamed, when it is durable, released and nothing
// before it failed: renames go one at a time, in the order the jobs came.
Job* nextToRename(Placement& state) {
  for (auto& [ticket, job] : state.jobs) {
    if (job.stage == Stage::placed) continue;
    const bool ready = job.stage == Stage::durable && job.released && !isHalted(state, ticket);
    return ready ? &job : nullptr;
  }
  return nullptr;
}

// The lowest job that waits to be made durable; none after a failure.
Job* nextToSecure(Placement& state) {
  for (auto& [ticket, job] : state.jobs) {
    if (isHalted(state, ticket)) return nullptr;
    if (job.stage == Stage::queued) return &job;
  }
  return nullptr;
}

// One step of the work, the lock held on entry and on return; false when there
// was nothing to do. The rename comes first: it is the one stage that cannot
// be shared out.
bool workOnce(Placement& state, std::unique_lock<std::mutex>& held) {
  if (Job* job = nextToRename(state)) {
    job->stage = Stage::renaming;
    held.unlock();
    const int failure = renameIntoPlace(job->work);
    held.lock();
    const int oldTarget = job->oldTarget;
    job->oldTarget = -1;
    job->failure = failure;
    job->stage = failure == 0 ? Stage::placed : Stage::failed;
    if (failure != 0) halt(state, job->ticket, failure);
    tellWatchers(state);
    // The next rename, and the program, may go on while the old listing is
    // freed here: the job may be gone by then.
    held.unlock();
    letGoOldTarget(oldTarget);
    held.lock();
    return true;
  }
  if (Job* job = nextToSecure(state)) {
    job->stage = Stage::securing;
    held.unlock();
    const int failure = makeDurable(job->work);
    const int oldTarget = failure == 0 ? holdOldTarget(job->work.target) : -1;
    held.lock();
    job->oldTarget = oldTarget;
    job->failure = failure;
    job->stage = failure == 0 ? Stage::durable : Stage::failed;
    if (failure != 0) halt(state, job->ticket, failure);
    tellWatchers(state);
    return true;
  }
  return false;
}

void work() {
  Placement& state = placement();
  std::unique_lock<std::mutex> held(state.lock);
  for (;;) {
    if (!workOnce(state, held)) {
      ++state.idleThreads;
      state.workArrived.wait(held);
      --state.idleThreads;
    }
  }
}

// Started with every signal held, which the threads keep: signals are the
// program's to handle.
void startThreads(Placement& state) {
  state.threadsStarted = true;
  int started = 0;
  try {
    SignalsHeld held;
    while (started < placementThreads && startThreadWithSignalsHeld(work)) ++started;
  } catch (...) {
  }
  state.threadMissing = started == 0;
}

// Once the jobs after a failure are gone, later ones may begin again.
void resumeWhenClear(Placement& state) {
  if (state.haltedAt == 0) return;
  for (const auto& [ticket, job] : state.jobs) {
    if (!isDone(job.stage)) return;
  }
  state.haltedAt = 0;
  state.haltedBy = 0;
  newWork(state, true);
}

// The lock held.
void releaseUpTo(Placement& state, long ticket) {
  for (auto& [number, job] : state.jobs) {
    if (number > ticket) break;
    job.released = true;
  }
  newWork(state);
}

}  // namespace

int placeNow(PlacementJob& work) noexcept {
  const int failure = makeDurable(work);
  return failure != 0 ? failure : renameIntoPlace(work);
}

long queuePlacement(PlacementJob& work) noexcept {
  Placement& state = placement();
  std::lock_guard<std::mutex> held(state.lock);
  if (!state.threadsStarted) startThreads(state);
  const long ticket = state.nextTicket;
  try {
    Job& job = state.jobs[ticket];
    job.ticket = ticket;
    job.work = std::move(work);
  } catch (const std::bad_alloc&) {
    return 0;
  }
  ++state.nextTicket;
  newWork(state);
  return ticket;
}

void releasePlacement(long ticket) noexcept {
  Placement& state = placement();
  std::lock_guard<std::mutex> held(state.lock);
  releaseUpTo(state, ticket);
}

int awaitPlacement(long ticket) {
  Placement& state = placement();
  std::unique_lock<std::mutex> held(state.lock);
  auto found = state.jobs.find(ticket);
  if (found == state.jobs.end()) return 0;
  Job& job = found->second;
  releaseUpTo(state, ticket);
  for (;;) {
    if (isDone(job.stage)) break;
    if (isHalted(state, ticket) && !isInHand(job.stage)) break;
    if (state.threadMissing) {
      workOnce(state, held);
    } else {
      watch(state, held);
    }
  }
  int failure = job.failure;
  if (!isDone(job.stage)) {
    failure = state.haltedBy;
    discard(job);
  }
  state.jobs.erase(found);
  resumeWhenClear(state);
  return failure;
}

void dropPlacement(long ticket) noexcept {
  Placement& state = placement();
  std::unique_lock<std::mutex> held(state.lock);
  auto found = state.jobs.find(ticket);
  if (found == state.jobs.end()) return;
  Job& job = found->second;
  while (isInHand(job.stage)) watch(state, held);
  if (!isDone(job.stage)) discard(job);
  state.jobs.erase(found);
  resumeWhenClear(state);
}

}  // namespace lumov
