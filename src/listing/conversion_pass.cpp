#include "listing/conversion_pass.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <exception>
#include <memory>
#include <string>
#include <utility>

#include "errors/errors.h"
#include "errors/log_writer.h"
#include "foundation/console.h"
#include "foundation/disk.h"
#include "foundation/files.h"
#include "foundation/host.h"
#include "foundation/numbers.h"
#include "foundation/old_listings.h"
#include "foundation/run_time_error.h"
#include "foundation/text.h"
#include "listing/conversion_tickets.h"
#include "listing/directory_conversion.h"
#include "listing/directory_opening.h"
#include "listing/pass_display.h"
#include "listing/work_ahead.h"
#include "listing/work_bounds.h"

namespace lumov {

namespace {

// A directory converted ahead of its turn.
struct DirectoryAhead {
  long number = 0;
  std::string listingName;
  std::string listingKeyOfPlace;  // where its listing is (fileKeyOfPlace)
  std::shared_ptr<WorkAhead> work;
};

// The directory in turn's listing.
struct ListingInTurn {
  std::string name;
  std::string keyOfPlace;
  bool writtenHere = false;  // written aside by the program, not by a work ahead
};

// What the directory in turn has made visible: its entries added to the total
// and shown, its log lines appended. When the directory is done again, these
// are not made again.
struct Visible {
  long entries = 0;
  long reports = 0;
};

// The counts of one attempt at the directory in turn.
struct AttemptCounts {
  Visible& visible;
  long entries = 0;
  long reports = 0;
};

struct Pass {
  explicit Pass(RunSettings& settings) : run(settings) { log.name = errorLogName(settings); }

  RunSettings& run;
  std::deque<DirectoryAhead> ahead;  // oldest first, each after the one in turn
  bool workingAhead = false;         // workers there are, and no shortage stopped them
  long nextToOpen = 1;               // the next directory to open ahead
  // A directory that could not be opened ahead: from it on, none is opened
  // before its turn.
  long inTurnOnlyFrom = 0;
  std::string logKeyOfPlace;  // where the error log is; "" with the log off
  std::string proDoorKey;     // the ProDoor directory and the log's (fileKey)
  std::string logDirectoryKey;
  // Written out at the end of each directory, before its listing is put in
  // place, so that a listing in place has all its lines in the log.
  LogWriter log;
};

// A part's entries added and shown and its log lines logged, as converting
// them one by one shows and logs them; what an earlier attempt made visible
// is passed over.
void showPart(Pass& pass, const DirectoryConversion& c, const ConvertedPart& part,
              AttemptCounts& counts) {
  RunSettings& run = pass.run;
  std::size_t nextReport = 0;
  std::uint32_t textStart = 0;
  auto logReportsUpTo = [&](std::size_t entries) {
    for (; nextReport < part.reports.size() && part.reports[nextReport].entries <= entries;
         ++nextReport) {
      const PartReport& report = part.reports[nextReport];
      const std::string_view text(part.texts.data() + textStart, report.end - textStart);
      textStart = report.end;
      if (++counts.reports <= counts.visible.reports) continue;
      logLine(pass.log, report.missingDescription ? c.reportPrefix : "", text,
              counts.visible.reports);
    }
  };
  logReportsUpTo(0);
  for (std::size_t i = 0; i < part.sizes.size(); ++i) {
    if (++counts.entries > counts.visible.entries) {
      run.totalKBytes += part.sizes[i];
      showTotal(run);
      counts.visible.entries = counts.entries;
    }
    logReportsUpTo(i + 1);
  }
}

// Every directory ahead given up, never waited for: nothing done in turn, at
// a failure or at the end waits for work ahead.
void abandonWorkAhead(Pass& pass) noexcept {
  for (DirectoryAhead& directory : pass.ahead) abandonWork(std::move(directory.work));
  pass.ahead.clear();
}

// A shortage met while work is done ahead: the run is brought back to what
// converting in turn holds (no work ahead, no worker, no old listing held),
// and stays so. Waited for, so that what the work held is free again for the
// next attempt, which makes again the lines not yet written.
void stopWorkingAhead(Pass& pass, std::shared_ptr<WorkAhead> work) noexcept {
  stopWorkAndWait(std::move(work));
  for (DirectoryAhead& directory : pass.ahead) stopWorkAndWait(std::move(directory.work));
  pass.ahead.clear();
  endWorkers();
  pass.workingAhead = false;
  dropUnwrittenLines(pass.log);
}

// What the pass writes before directory k's turn, the directories before it
// being the one in turn (its listing inTurnListing) and those ahead.
WrittenBefore writtenBefore(const Pass& pass, const std::string& inTurnListing) {
  WrittenBefore written;
  written.directories.push_back(pass.proDoorKey);
  if (errorLogWritten(pass.run)) {
    written.directories.push_back(pass.logDirectoryKey);
    written.files.push_back(disk().fileKey(errorLogName(pass.run)));
  }
  written.files.push_back(disk().fileKey(inTurnListing));
  for (const DirectoryAhead& directory : pass.ahead) {
    written.files.push_back(disk().fileKey(directory.listingName));
  }
  return written;
}

// A directory's listing may be written aside before the directories ahead of
// it are done only where none of them writes: not in the place of one of
// their listings or of the error log; "" (a place that cannot be told) is
// any of them.
bool mayWriteAhead(const Pass& pass, const std::string& listingKeyOfPlace,
                   const std::string& inTurnKeyOfPlace) {
  if (listingKeyOfPlace.empty() || inTurnKeyOfPlace.empty() ||
      listingKeyOfPlace == inTurnKeyOfPlace) {
    return false;
  }
  if (errorLogWritten(pass.run) &&
      (pass.logKeyOfPlace.empty() || listingKeyOfPlace == pass.logKeyOfPlace)) {
    return false;
  }
  for (const DirectoryAhead& directory : pass.ahead) {
    if (listingKeyOfPlace == directory.listingKeyOfPlace) return false;
  }
  return true;
}

// Directory k's conversion set up to be done ahead, or nullptr when it must
// be done in its turn.
std::unique_ptr<DirectoryConversion> conversionAhead(const Pass& pass, const DirectoryNames& names,
                                                     const std::string& listingKeyOfPlace,
                                                     const ListingInTurn& inTurn) {
  if (leavesProDoorDirectory(pass.run, names) ||
      !mayWriteAhead(pass, listingKeyOfPlace, inTurn.keyOfPlace)) {
    return nullptr;
  }
  WrittenBefore written = writtenBefore(pass, inTurn.name);
  const std::string directory = disk().fileKey(upperCase(names.path));
  if (!mayReadAhead(written, disk().fileKey(names.inputFile), directory)) return nullptr;
  std::unique_ptr<DirectoryConversion> c = newConversion(pass.run, names, true);
  c->writtenBefore = std::move(written);
  c->directoryKey = directory;
  return c;
}

// Room for one more file written aside, within the bound and the host's
// room: each work not yet let go of holds at most one (a work given up and
// not yet let go of included), and so does the directory in turn.
bool roomToWriteAside(const ListingInTurn& inTurn) {
  const int room = std::min(filesWrittenAside, host().roomForFilesWrittenAside());
  return worksNotLetGo() + (inTurn.writtenHere ? 1 : 0) < room;
}

// More directories opened ahead, up to the bound, in order. One that cannot
// be opened ahead is done in its turn, and none after it is opened before.
// A failure here is never reported: that directory is opened again in its
// turn, where the failure counts.
void openAhead(Pass& pass, long inTurnNumber, const ListingInTurn& inTurn) {
  RunSettings& run = pass.run;
  if (!pass.workingAhead || host().deferredExitSignal() != 0) return;
  if (pass.nextToOpen <= inTurnNumber) pass.nextToOpen = inTurnNumber + 1;
  while (static_cast<long>(pass.ahead.size()) < directoriesAhead && roomToWriteAside(inTurn) &&
         static_cast<double>(pass.nextToOpen) <= run.lastDirectory &&
         pass.inTurnOnlyFrom <= inTurnNumber) {
    const long k = pass.nextToOpen;
    const DirectoryNames names = namesOf(run, k);
    DirectoryAhead directory;
    directory.number = k;
    directory.listingName = names.listingName;
    directory.listingKeyOfPlace = fileKeyOfPlace(names.listingName);
    bool opened = false;
    try {
      std::unique_ptr<DirectoryConversion> c =
          conversionAhead(pass, names, directory.listingKeyOfPlace, inTurn);
      if (c) {
        directory.work = startWorkAhead(std::move(c));
        pass.ahead.push_back(std::move(directory));
        opened = true;
      }
    } catch (...) {
      // Done in its turn.
    }
    if (!opened) {
      pass.inTurnOnlyFrom = k;
      return;
    }
    ++pass.nextToOpen;
  }
}

// A part that failed: the entries it converted before its failure are
// shown and logged first, as converting line by line shows them.
void convertAndShowPart(Pass& pass, DirectoryConversion& c, ConvertedPart& part,
                        AttemptCounts& counts) {
  try {
    convertPart(c, part);
  } catch (...) {
    showPart(pass, c, part, counts);
    throw;
  }
  showPart(pass, c, part, counts);
}

// The directory converted in its turn, on this thread.
void convertHere(Pass& pass, DirectoryConversion& c, AttemptCounts& counts) {
  ConvertedPart part;
  while (!c.ended) {
    part.clear();
    c.shortagesFail = pass.workingAhead;
    convertAndShowPart(pass, c, part, counts);
  }
}

// The parts a worker converted, shown in order: false when it failed, its
// failure to be met again in turn.
bool showWorkAhead(Pass& pass, WorkAhead& work, AttemptCounts& counts) {
  ConvertedPart part;
  while (takePart(work, part)) showPart(pass, conversionOf(work), part, counts);
  return !failureOf(work);
}

// The old listing let go of on a worker when there are workers, so that
// freeing it costs the program nothing, and here otherwise: at once, or when
// already as many wait as directories are worked ahead.
void letGoOfOldListing(const Pass& pass, OldListing oldListing) noexcept {
  if (!pass.workingAhead) {
    oldListing.letGo();
  } else if (letGoOfLater(std::move(oldListing), directoriesAhead)) {
    wakeAWorkerToLetGo();
  }
}

// Every line of the directory is converted: its log lines appended, its
// input closed, its listing put in place.
void finishDirectory(Pass& pass, DirectoryConversion& c, long k, Visible& visible) {
  writeLog(pass.log, visible.reports);
  pass.run.firstDirectory = static_cast<float>(k + 1);
  closeFile(c.input);
  letGoOfOldListing(pass, putInPlace(c.listing));
}

// The ticket of the directory in turn once this one is in place: the next
// one's, when it is already being converted ahead (0: none yet).
Ticket ticketAhead(const Pass& pass, long k) {
  if (pass.ahead.empty() || pass.ahead.front().number != k) return 0;
  return conversionOf(*pass.ahead.front().work).ticket;
}

void nameNextInTurn(Pass& pass, long next) {
  nameDirectoryInTurn(ticketAhead(pass, next));
}

// The directory in turn, from showing it to its listing in place.
struct Turn {
  long number = 0;
  DirectoryNames names;
  ListingInTurn listing;
  std::shared_ptr<WorkAhead> work;  // its work ahead, until used or given up
  Visible visible;
  std::exception_ptr failure;  // what the last attempt failed with
};

enum class AttemptResult { placed, retryWithoutWorkAhead, failed };

// Shown before its files are opened: a failure to open them is reported with
// the directory shown.
Turn beginTurn(Pass& pass, long k) {
  RunSettings& run = pass.run;
  Turn turn;
  turn.number = k;
  turn.names = namesOf(run, k);
  run.currentDirectoryPath = turn.names.path;
  run.currentInputFile = turn.names.inputFile;
  showProgress(run, turn.names.listingName);
  turn.listing.name = turn.names.listingName;
  if (!pass.ahead.empty() && pass.ahead.front().number == k) {
    turn.work = std::move(pass.ahead.front().work);
    turn.listing.keyOfPlace = std::move(pass.ahead.front().listingKeyOfPlace);
    pass.ahead.pop_front();
  }
  return turn;
}

// The work done ahead shown and put in place: false when it failed, and is
// to be done again here, where its failures count.
bool placeWorkAhead(Pass& pass, Turn& turn) {
  DirectoryConversion& ahead = conversionOf(*turn.work);
  nameDirectoryInTurn(ahead.ticket);
  openAhead(pass, turn.number, turn.listing);
  AttemptCounts counts{turn.visible};
  if (showWorkAhead(pass, *turn.work, counts)) {
    finishDirectory(pass, ahead, turn.number, turn.visible);
    return true;
  }
  // Done again from its first line: what it left unwritten is made again.
  stopWorkAndWait(std::exchange(turn.work, nullptr));
  dropUnwrittenLines(pass.log);
  return false;
}

// The directory converted on this thread, in its turn, and put in place.
void placeConvertedHere(Pass& pass, Turn& turn) {
  const std::unique_ptr<DirectoryConversion> c = newConversion(pass.run, turn.names, false);
  nameDirectoryInTurn(c->ticket);
  openConversion(*c);
  turn.listing.keyOfPlace = replacementKeyOfPlace(c->listing);
  turn.listing.writtenHere = true;
  openAhead(pass, turn.number, turn.listing);
  AttemptCounts counts{turn.visible};
  convertHere(pass, *c, counts);
  finishDirectory(pass, *c, turn.number, turn.visible);
}

// A shortage met while work is done ahead is met again once, with that work
// given up: from then on no work is done ahead.
AttemptResult attempt(Pass& pass, Turn& turn) {
  try {
    if (!turn.work || !placeWorkAhead(pass, turn)) placeConvertedHere(pass, turn);
    return AttemptResult::placed;
  } catch (...) {
    nameDirectoryInTurn(0);
    turn.failure = std::current_exception();
    const bool shortage = pass.workingAhead && isShortage(runTimeErrorOf(turn.failure));
    return shortage ? AttemptResult::retryWithoutWorkAhead : AttemptResult::failed;
  }
}

void convertInTurn(Pass& pass, long k) {
  Turn turn = beginTurn(pass, k);
  for (;;) {
    switch (attempt(pass, turn)) {
      case AttemptResult::placed:
        nameNextInTurn(pass, k + 1);
        return;
      case AttemptResult::retryWithoutWorkAhead:
        turn.failure = nullptr;
        stopWorkingAhead(pass, std::exchange(turn.work, nullptr));
        break;
      case AttemptResult::failed:
        abandonWork(std::exchange(turn.work, nullptr));
        // What was logged before the failure is in the log before the failure
        // is reported; a failure to log it came first, and is raised instead.
        writeAndCloseLog(pass.log, turn.visible.reports);
        std::rethrow_exception(turn.failure);
    }
  }
}

// KG=YES goes past a failure in the directory's own files (its files.bbs,
// listing, uploads or file list: a failure that names a file other than the
// log), but never past a shortage, which the next directory would meet too,
// nor past a signal deferred meanwhile.
bool goesPast(const Pass& pass, const RunTimeError& failure) {
  const RunSettings& run = pass.run;
  return settingIsOn(run.keepGoing) && !isShortage(failure.number) && !failure.name.empty() &&
         failure.name != errorLogName(run) && host().deferredExitSignal() == 0;
}

// The failure reported without a banner or a wait: standard error's line,
// the row of the pass's screen, and one log line with the failing file.
void goPast(Pass& pass, long k, const RunTimeError& failure) {
  RunSettings& run = pass.run;
  const std::string message = runTimeErrorMessage(failure.number);
  run.reportLines.push_back(reportLine(message, failure));
  if (run.firstDirectoryFailure == 0) run.firstDirectoryFailure = failure.number;
  run.firstDirectory = static_cast<float>(k + 1);
  showDirectoryFailure(run, upperCase(run.currentDirectoryPath), message);
  if (errorLogWritten(run)) {
    long logged = 0;
    logLine(pass.log, message + " ", failure.name, logged);
    writeLog(pass.log, logged);
  }
}

// The renames made so far made durable on a path that already failed, whose
// failure is the one reported.
void syncPlacedListingsQuietly() noexcept {
  try {
    syncPlacedListings();
  } catch (...) {
  }
}

// The pass's part of ending the run by the signal deferred: the listings in place
// stay and are made durable, everything ahead is given up; the host then ends
// the run as the signal would have.
[[noreturn]] void endPassBySignal(Pass& pass, int signalNumber) {
  nameDirectoryInTurn(0);
  abandonWorkAhead(pass);
  syncPlacedListingsQuietly();
  settleScreen();
  host().endBySignal(signalNumber);
  std::_Exit(128 + signalNumber);  // not reached: the host ends the run
}

// Nothing ahead is waited for, and every old listing is let go of.
void endWorkAhead(Pass& pass) noexcept {
  nameDirectoryInTurn(0);
  abandonWorkAhead(pass);
  letGoOfOldListings();
}

void startWorkingAhead(Pass& pass) {
  const RunSettings& run = pass.run;
  pass.workingAhead = workersAtHand() > 0;
  if (!pass.workingAhead) return;
  pass.logKeyOfPlace = errorLogWritten(run) ? fileKeyOfPlace(errorLogName(run)) : std::string();
  pass.proDoorKey = disk().fileKey(upperCase(run.proDoorPath));
  pass.logDirectoryKey = disk().fileKey(upperCase(run.errorLogDir));
}

void convertEveryDirectory(Pass& pass) {
  // Counted in whole numbers: from 2^24 on, adding 1 to a float changes
  // nothing, and a huge ND or /Q list must still end.
  for (long k = 1; static_cast<double>(k) <= pass.run.lastDirectory; ++k) {
    try {
      convertInTurn(pass, k);
    } catch (const RunTimeError& failure) {
      if (!goesPast(pass, failure)) throw;
      goPast(pass, k, failure);
    }
    // A signal deferred while this directory was put in place: the run ends
    // here, unless the next was converted before it came.
    if (const int signalNumber = host().deferredExitSignal()) {
      if (!isConverted(ticketAhead(pass, k + 1))) endPassBySignal(pass, signalNumber);
    }
  }
}

}  // namespace

void runConversionPass(RunSettings& run) {
  showModeBanner(run);
  Pass pass(run);
  startWorkingAhead(pass);
  try {
    convertEveryDirectory(pass);
    endWorkAhead(pass);
    closeLog(pass.log);
    syncPlacedListings();
  } catch (...) {
    endWorkAhead(pass);
    syncPlacedListingsQuietly();
    // A signal deferred while this directory was put in place came first.
    if (const int signalNumber = host().deferredExitSignal()) endPassBySignal(pass, signalNumber);
    throw;
  }
}

}  // namespace lumov
