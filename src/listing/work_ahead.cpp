#include "listing/work_ahead.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <vector>

#include "foundation/host.h"
#include "foundation/old_listings.h"
#include "foundation/program_thread.h"
#include "listing/work_bounds.h"

namespace lumov {

namespace {

std::atomic<int> liveWorks{0};

}  // namespace

// Where a work is, as seen under the workers' lock.
enum class WorkState {
  queued,    // waiting for a worker
  working,   // a thread converts its parts
  paused,    // its worker ended first (endWorkers): the program converts the rest
  finished,  // no more parts will come: converted to its end, or failed
  stopping,  // given up while a thread converts a part: it stops at its next line
  stopped,   // given up, and no thread converts it
};

struct WorkAhead {
  WorkAhead() { liveWorks.fetch_add(1); }
  ~WorkAhead() {
    conversion.reset();  // its files closed first
    liveWorks.fetch_sub(1);
  }
  WorkAhead(const WorkAhead&) = delete;
  WorkAhead& operator=(const WorkAhead&) = delete;

  std::unique_ptr<DirectoryConversion> conversion;

  // Under the workers' lock.
  std::deque<ConvertedPart> parts;
  WorkState state = WorkState::queued;
  std::exception_ptr failure;  // what ended it early, after its last part
};

namespace {

// A worker stays at most this many parts ahead of the program.
constexpr std::size_t partsAhead = 4;

struct Workers {
  std::mutex lock;
  std::condition_variable workToDo;   // idle workers wait: work queued
  std::condition_variable roomCame;   // workers ahead by all their parts wait: room, or a stop
  std::condition_variable partsCame;  // the program waits: a part, an end, a worker letting go
  std::deque<std::shared_ptr<WorkAhead>> queue;  // in the order started
  std::vector<ConvertedPart> spareParts;         // emptied, their memory kept
  int threads = 0;
  int busyThreads = 0;  // holding a work, given up or not, or letting go of an old listing
  int idleThreads = 0;  // waiting on workToDo
  bool startFailed = false;
  bool programWaits = false;
  bool ending = false;  // the workers return once they hold no work
};

// Never destroyed: threads never ended wait on it until the process ends.
Workers& workers() {
  static Workers* state = new Workers;
  return *state;
}

void tellProgram(Workers& state) {
  if (state.programWaits) state.partsCame.notify_one();
}

void waitForWorkers(Workers& state, std::unique_lock<std::mutex>& locked) {
  state.programWaits = true;
  state.partsCame.wait(locked);
  state.programWaits = false;
}

ConvertedPart sparePart(Workers& state) {
  if (state.spareParts.empty()) return ConvertedPart();
  ConvertedPart part = std::move(state.spareParts.back());
  state.spareParts.pop_back();
  return part;
}

// One part converted, the lock held on entry and on return. A failure ends
// the work after the parts before it.
void convertOnce(Workers& state, WorkAhead& work, std::unique_lock<std::mutex>& locked) {
  ConvertedPart part = sparePart(state);
  locked.unlock();
  std::exception_ptr failure;
  try {
    convertPart(*work.conversion, part);
  } catch (...) {
    failure = std::current_exception();
  }
  locked.lock();
  if (!failure && (!part.sizes.empty() || !part.reports.empty())) {
    try {
      work.parts.push_back(std::move(part));
    } catch (...) {
      failure = std::current_exception();
    }
  }
  if (failure || work.conversion->ended) {
    if (work.state == WorkState::working) work.state = WorkState::finished;
    work.failure = failure;
  }
}

// The thread that converted the work lets go of it.
void leaveWork(WorkAhead& work) {
  if (work.state == WorkState::working) work.state = WorkState::paused;
  if (work.state == WorkState::stopping) work.state = WorkState::stopped;
}

// One old listing that waits (old_listings.h) let go of on this worker, the
// lock held on entry and on return.
void letGoOfAnOldListing(Workers& state, std::unique_lock<std::mutex>& locked) {
  ++state.busyThreads;
  locked.unlock();
  letGoOfOneOldListing();
  locked.lock();
  --state.busyThreads;
}

// The first work queued converted until it finishes, is given up or the
// workers end, the lock held on entry and on return.
void workOnNext(Workers& state, std::unique_lock<std::mutex>& locked) {
  std::shared_ptr<WorkAhead> work = std::move(state.queue.front());
  state.queue.pop_front();
  ++state.busyThreads;
  work->state = WorkState::working;
  while (work->state == WorkState::working && !state.ending) {
    if (work->parts.size() >= partsAhead) {
      state.roomCame.wait(locked);
      continue;
    }
    convertOnce(state, *work, locked);
    tellProgram(state);
  }
  leaveWork(*work);
  tellProgram(state);
  // A work given up is let go here, its files closed on this thread.
  locked.unlock();
  work.reset();
  locked.lock();
  --state.busyThreads;
}

void workerLoop() {
  Workers& state = workers();
  std::unique_lock<std::mutex> locked(state.lock);
  for (;;) {
    // The old listings left are the program's to let go of.
    if (state.ending) return;
    if (oldListingsWait()) {
      letGoOfAnOldListing(state, locked);
    } else if (state.queue.empty()) {
      ++state.idleThreads;
      state.workToDo.wait(locked);
      --state.idleThreads;
    } else {
      workOnNext(state, locked);
    }
  }
}

// Started when first wanted, more when more are wanted later; after a thread
// could not be started, no more are tried.
int startWorkers(Workers& state) {
  const int wanted = std::min(host().spareProcessors(), directoriesAhead);
  while (!state.startFailed && state.threads < wanted) {
    if (host().startThread(workerLoop)) {
      ++state.threads;
    } else {
      state.startFailed = true;
    }
  }
  return std::min(state.threads, std::max(wanted, 0));
}

// Out of the queue; its state is the caller's to set.
void unqueue(Workers& state, WorkAhead& work) {
  if (work.state != WorkState::queued) return;
  auto found =
      std::find_if(state.queue.begin(), state.queue.end(),
                   [&](const std::shared_ptr<WorkAhead>& queued) { return queued.get() == &work; });
  if (found != state.queue.end()) state.queue.erase(found);
}

void keepSpare(Workers& state, ConvertedPart& part) {
  if (part.sizes.capacity() == 0 || state.spareParts.size() >= 2 * partsAhead) return;
  part.clear();
  state.spareParts.push_back(std::move(part));
  part = ConvertedPart();
}

void stop(Workers& state, WorkAhead& work) {
  unqueue(state, work);
  const bool converting = work.state == WorkState::working || work.state == WorkState::stopping;
  work.state = converting ? WorkState::stopping : WorkState::stopped;
  work.conversion->stopRequested.store(true, std::memory_order_relaxed);
  state.roomCame.notify_all();
}

}  // namespace

int workersAtHand() {
  Workers& state = workers();
  std::lock_guard<std::mutex> locked(state.lock);
  return startWorkers(state);
}

void wakeAWorkerToLetGo() noexcept {
  Workers& state = workers();
  {
    std::lock_guard<std::mutex> locked(state.lock);
    if (state.threads > 0) {
      // A worker looks for old listings under this lock before it waits.
      if (state.idleThreads > 0) state.workToDo.notify_one();
      return;
    }
  }
  letGoOfOldListings();
}

void endWorkers() noexcept {
  checkProgramThread();
  Workers& state = workers();
  {
    std::lock_guard<std::mutex> locked(state.lock);
    state.ending = true;
    state.workToDo.notify_all();
    state.roomCame.notify_all();
  }
  host().joinThreads();
  std::vector<ConvertedPart> spareParts;
  {
    std::lock_guard<std::mutex> locked(state.lock);
    state.ending = false;
    state.threads = 0;
    state.spareParts.swap(spareParts);
  }
  letGoOfOldListings();
}

int worksNotLetGo() noexcept {
  return liveWorks.load();
}

bool workersIdle() {
  Workers& state = workers();
  std::lock_guard<std::mutex> locked(state.lock);
  return state.busyThreads == 0 && !oldListingsWait();
}

std::shared_ptr<WorkAhead> startWorkAhead(std::unique_ptr<DirectoryConversion> conversion) {
  auto work = std::make_shared<WorkAhead>();
  work->conversion = std::move(conversion);
  Workers& state = workers();
  std::lock_guard<std::mutex> locked(state.lock);
  startWorkers(state);
  state.queue.push_back(work);
  // Only idle workers wait here; a busy one looks at the queue when it is done.
  if (state.idleThreads > 0) state.workToDo.notify_one();
  return work;
}

DirectoryConversion& conversionOf(WorkAhead& work) {
  return *work.conversion;
}

bool takePart(WorkAhead& work, ConvertedPart& part) {
  Workers& state = workers();
  std::unique_lock<std::mutex> locked(state.lock);
  keepSpare(state, part);
  for (;;) {
    if (!work.parts.empty()) {
      part = std::move(work.parts.front());
      work.parts.pop_front();
      if (work.parts.size() + 1 == partsAhead) state.roomCame.notify_all();
      return true;
    }
    if (work.state == WorkState::finished) return false;
    if (state.threads == 0) {
      // No worker: the program converts it itself. With workers it waits:
      // they take work in the order started, so the work in turn has one.
      unqueue(state, work);
      work.state = WorkState::working;
      convertOnce(state, work, locked);
      leaveWork(work);
    } else {
      waitForWorkers(state, locked);
    }
  }
}

std::exception_ptr failureOf(WorkAhead& work) {
  Workers& state = workers();
  std::lock_guard<std::mutex> locked(state.lock);
  return work.failure;
}

// NOLINTNEXTLINE(performance-unnecessary-value-param): takes the caller's share
void abandonWork(std::shared_ptr<WorkAhead> work) noexcept {
  if (!work) return;
  checkProgramThread();
  Workers& state = workers();
  std::lock_guard<std::mutex> locked(state.lock);
  stop(state, *work);
  // The last one to let go closes its files and removes its listing written
  // aside: here, or on the worker that has it, at its next line. What is left
  // when the process ends first, the host removes.
}

void stopWorkAndWait(std::shared_ptr<WorkAhead> work) noexcept {
  if (!work) return;
  checkProgramThread();
  Workers& state = workers();
  std::unique_lock<std::mutex> locked(state.lock);
  stop(state, *work);
  // Bounded: a worker stops at its next line, and works ahead only on regular files.
  while (work->state == WorkState::stopping) waitForWorkers(state, locked);
  locked.unlock();
  // No worker touches them now; one may still hold the work a moment longer.
  abandonFile(work->conversion->input);
  abandonFile(work->conversion->listing);
  work.reset();
}

}  // namespace lumov
