#include "platform/background_placement.h"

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
#include "platform/system_calls.h"

namespace lumov {

namespace {

enum class Stage {
  fresh,     // its write-back not started
  starting,  // its write-back being started
  ready,     // waiting its turn
  placing,   // being made durable and renamed
  placed,
  failed,
};

struct Job {
  PlacementJob work;
  Stage stage = Stage::fresh;
  bool released = false;
  int failure = 0;
};

struct Placement {
  std::mutex lock;
  std::condition_variable changed;
  std::map<long, Job> jobs;  // by ticket: in the order they came
  long nextTicket = 1;
  int haltedBy = 0;  // the failure after which no job begins, 0: none
  bool threadStarted = false;
  bool threadMissing = false;  // none could be started: the waiting thread does the work
};

// Never destroyed: the thread waits on it until the process ends.
Placement& placement() {
  static Placement* state = new Placement;
  return *state;
}

bool isDone(Stage stage) {
  return stage == Stage::placed || stage == Stage::failed;
}

// Closed, removed and forgotten: the job is never placed.
void discard(PlacementJob& work) noexcept {
  if (work.descriptor >= 0) hostClose(work.descriptor);
  work.descriptor = -1;
  hostRemove(work.temporary.c_str());
  forgetTemporary(work.temporary);
}

// The lowest job that is not done, when its turn has come and nothing halts.
Job* nextToPlace(Placement& state) {
  if (state.haltedBy != 0) return nullptr;
  for (auto& [ticket, job] : state.jobs) {
    if (isDone(job.stage)) continue;
    return job.stage == Stage::ready && job.released ? &job : nullptr;
  }
  return nullptr;
}

Job* nextToStart(Placement& state) {
  for (auto& [ticket, job] : state.jobs) {
    if (job.stage == Stage::fresh) return &job;
  }
  return nullptr;
}

// One step of the work, the lock held on entry and on return; false when there
// was nothing to do.
bool workOnce(Placement& state, std::unique_lock<std::mutex>& held) {
  if (Job* job = nextToStart(state)) {
    job->stage = Stage::starting;
    const int descriptor = job->work.descriptor;
    held.unlock();
    // Only a head start: a failure shows when the file is made durable.
    hostStartWriteBack(descriptor);
    held.lock();
    job->stage = Stage::ready;
    state.changed.notify_all();
    return true;
  }
  if (Job* job = nextToPlace(state)) {
    job->stage = Stage::placing;
    held.unlock();
    const int failure = placeNow(job->work);
    held.lock();
    job->failure = failure;
    job->stage = failure == 0 ? Stage::placed : Stage::failed;
    if (failure != 0) state.haltedBy = failure;
    state.changed.notify_all();
    return true;
  }
  return false;
}

void work() {
  Placement& state = placement();
  std::unique_lock<std::mutex> held(state.lock);
  for (;;) {
    if (!workOnce(state, held)) state.changed.wait(held);
  }
}

// Started with every signal held, which the thread keeps: signals are the
// program's to handle.
void startThread(Placement& state) {
  state.threadStarted = true;
  try {
    SignalsHeld held;
    std::thread(work).detach();
  } catch (...) {
    state.threadMissing = true;
  }
}

// Once the jobs after a failure are gone, later ones may begin again.
void resumeWhenClear(Placement& state) {
  if (state.haltedBy == 0) return;
  for (const auto& [ticket, job] : state.jobs) {
    if (!isDone(job.stage)) return;
  }
  state.haltedBy = 0;
}

// The lock held.
void releaseUpTo(Placement& state, long ticket) {
  for (auto& [number, job] : state.jobs) {
    if (number > ticket) break;
    job.released = true;
  }
  state.changed.notify_all();
}

}  // namespace

int placeNow(PlacementJob& work) noexcept {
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
  if (failure == 0 && !hostRename(work.temporary.c_str(), work.target.c_str())) {
    failure = errorForOpen(errno, DiskAccess::write);
  }
  if (failure != 0) hostRemove(work.temporary.c_str());
  forgetTemporary(work.temporary);
  return failure;
}

long queuePlacement(PlacementJob& work) noexcept {
  Placement& state = placement();
  std::lock_guard<std::mutex> held(state.lock);
  if (!state.threadStarted) startThread(state);
  const long ticket = state.nextTicket;
  try {
    state.jobs[ticket].work = std::move(work);
  } catch (const std::bad_alloc&) {
    return 0;
  }
  ++state.nextTicket;
  state.changed.notify_all();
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
    const bool waiting = job.stage == Stage::fresh || job.stage == Stage::ready;
    if (waiting && state.haltedBy != 0) break;
    if (state.threadMissing) {
      workOnce(state, held);
    } else {
      state.changed.wait(held);
    }
  }
  int failure = job.failure;
  if (!isDone(job.stage)) {
    failure = state.haltedBy;
    discard(job.work);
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
  state.changed.wait(held, [&] {
    return job.stage != Stage::starting && job.stage != Stage::placing;
  });
  if (!isDone(job.stage)) discard(job.work);
  state.jobs.erase(found);
  resumeWhenClear(state);
}

}  // namespace lumov
