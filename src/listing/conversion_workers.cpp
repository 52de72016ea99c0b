#include "listing/conversion_workers.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>

#include "foundation/host.h"

namespace lumov {

namespace {

// A part is a few hundred microseconds of work; a worker stays at most a few
// parts ahead of the program, so a directory of any size takes little memory.
constexpr long linesPerPart = 2048;
constexpr std::size_t partsAhead = 4;
constexpr std::size_t sparePartsKept = 16;

struct Workers {
  std::mutex lock;
  std::condition_variable queued;          // a conversion waits for a worker
  std::deque<DirectoryConversion*> queue;  // waiting for a worker, in the order started
  std::vector<ConvertedPart> spareParts;   // emptied, their memory kept
  int threads = 0;
  int idleThreads = 0;
  bool startFailed = false;
};

// Never destroyed: the threads wait on it until the process ends.
Workers& workers() {
  static Workers* state = new Workers;
  return *state;
}

// Only the one side that may wait for a conversion is woken, and only when it
// waits: waking threads for nothing costs more than the work.
void wait(DirectoryConversion& work, std::unique_lock<std::mutex>& held) {
  ++work.waiting;
  work.changed.wait(held);
  --work.waiting;
}

void wake(DirectoryConversion& work) {
  if (work.waiting > 0) work.changed.notify_all();
}

// Up to linesPerPart lines converted: the listing written, what the program
// must do for each entry kept in part. True at the input's end.
bool convertPart(DirectoryConversion& work, ConvertedPart& part) {
  ListingEntry& entry = work.entry;
  for (long lines = 0; lines < linesPerPart; ++lines) {
    if (atEnd(work.input)) return true;
    const std::string_view line = readLineView(work.input);
    if (!isEntryLine(line)) {
      writePassThroughLine(work.listing, line);
      continue;
    }
    parseEntry(line, work.noDescriptionText, entry);
    part.sizes.push_back(entry.sizeKBytes);
    if (entry.reportMissing) {
      part.reported.push_back(static_cast<std::uint32_t>(part.sizes.size() - 1));
      appendReportedName(entry.fileName, part.reports);
      part.reportEnds.push_back(static_cast<std::uint32_t>(part.reports.size()));
    }
    writeListingEntry(work.listing, entry);
  }
  return false;
}

// One part of the work converted and handed to the program, the lock held on
// entry and on return. A failure ends the work after the part: the entries
// before it were done.
void convertOnce(Workers& state, DirectoryConversion& work, std::unique_lock<std::mutex>& held) {
  ConvertedPart part;
  if (!state.spareParts.empty()) {
    part = std::move(state.spareParts.back());
    state.spareParts.pop_back();
  }
  held.unlock();
  bool ended = false;
  std::exception_ptr failure;
  try {
    part.sizes.reserve(linesPerPart);
    ended = convertPart(work, part);
    if (ended) writeAheadOfClose(work.listing);
  } catch (...) {
    failure = std::current_exception();
  }
  held.lock();
  try {
    if (!part.sizes.empty()) work.parts.push_back(std::move(part));
  } catch (...) {
    // No memory to hand the part over: the conversion ends there.
    ended = false;
    failure = std::current_exception();
  }
  if (ended || failure) {
    work.finished = true;
    work.failure = failure;
  }
  wake(work);
}

void workerLoop() {
  Workers& state = workers();
  std::unique_lock<std::mutex> held(state.lock);
  for (;;) {
    if (state.queue.empty()) {
      ++state.idleThreads;
      state.queued.wait(held);
      --state.idleThreads;
      continue;
    }
    DirectoryConversion& work = *state.queue.front();
    state.queue.pop_front();
    work.queued = false;
    work.working = true;
    while (!work.finished && !work.stopping) {
      if (work.parts.size() >= partsAhead) {
        wait(work, held);
      } else {
        convertOnce(state, work, held);
      }
    }
    work.working = false;
    wake(work);
  }
}

// Started when first wanted, more when more are wanted later; after a thread
// could not be started, no more are tried.
void startWorkers(Workers& state) {
  const int wanted = workersWanted();
  while (!state.startFailed && state.threads < wanted) {
    if (host().startThread(workerLoop)) {
      ++state.threads;
    } else {
      state.startFailed = true;
    }
  }
}

void keepSpare(Workers& state, ConvertedPart& part) {
  if (part.sizes.capacity() == 0 || state.spareParts.size() >= sparePartsKept) return;
  part.sizes.clear();
  part.reported.clear();
  part.reportEnds.clear();
  part.reports.clear();
  state.spareParts.push_back(std::move(part));
  part = ConvertedPart();
}

}  // namespace

int workersWanted() {
  return std::max(host().spareProcessors(), 0);
}

void startConversion(DirectoryConversion& work) {
  Workers& state = workers();
  std::lock_guard<std::mutex> held(state.lock);
  startWorkers(state);
  state.queue.push_back(&work);
  work.queued = true;
  // A busy worker takes it when done with its own.
  if (state.idleThreads > 0) state.queued.notify_one();
}

bool nextPart(DirectoryConversion& work, ConvertedPart& part) {
  Workers& state = workers();
  std::unique_lock<std::mutex> held(state.lock);
  keepSpare(state, part);
  for (;;) {
    if (!work.parts.empty()) {
      part = std::move(work.parts.front());
      work.parts.pop_front();
      wake(work);
      return true;
    }
    if (work.finished) return false;
    if (state.threads == 0) {
      // No worker could be started: the program does the work itself.
      if (work.queued) {
        state.queue.erase(std::find(state.queue.begin(), state.queue.end(), &work));
        work.queued = false;
      }
      convertOnce(state, work, held);
    } else {
      wait(work, held);
    }
  }
}

void stopConversion(DirectoryConversion& work) noexcept {
  Workers& state = workers();
  std::unique_lock<std::mutex> held(state.lock);
  work.stopping = true;
  if (work.queued) {
    state.queue.erase(std::find(state.queue.begin(), state.queue.end(), &work));
    work.queued = false;
  }
  wake(work);
  while (work.working) wait(work, held);
}

void formReport(const std::string& prefix, const std::string& fileName, std::string& report) {
  report.assign(prefix);
  appendReportedName(fileName, report);
}

void appendReportedName(const std::string& fileName, std::string& text) {
  std::string::size_type end = fileName.size();
  while (end > 0 && fileName[end - 1] == ' ') --end;
  for (std::string::size_type i = 0; i < end; ++i) {
    const char c = fileName[i];
    text.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
  }
}

}  // namespace lumov
