#include "listing/conversion_pass.h"

#include <cstdlib>
#include <cstring>
#include <deque>
#include <exception>
#include <memory>
#include <string>
#include <utility>

#include "errors/errors.h"
#include "foundation/console.h"
#include "foundation/disk.h"
#include "foundation/files.h"
#include "foundation/held_exit.h"
#include "foundation/host.h"
#include "foundation/numbers.h"
#include "foundation/run_time_error.h"
#include "foundation/text.h"
#include "foundation/work_bounds.h"
#include "listing/directory_conversion.h"
#include "listing/directory_opening.h"
#include "listing/pass_display.h"
#include "listing/work_ahead.h"

namespace lumov {

namespace {

// A directory converted ahead of its turn.
struct DirectoryAhead {
  long number = 0;
  std::string listingName;
  std::string listingPlace;  // where its listing is
  std::shared_ptr<WorkAhead> work;
};

// The directory in turn's listing.
struct InTurn {
  std::string listingName;
  std::string listingPlace;
  bool writtenHere = false;  // written aside by the program, not by a work ahead
};

// The log while the pass has lines for it: opened at its first line, as
// appending that line would open it, and its lines written out in one go once
// they fill the buffer, after a line that holds a byte 26 (at which the next
// opening may cut the log: it is closed, and opened anew for the next line),
// and at the end of each directory, before its listing is put in place, so
// that a listing in place has all its lines in the log. It is closed at the
// end of the pass and before a failure is reported, which may append to it.
struct PendingLog {
  TextFile file;
  std::string lines;
  long count = 0;
};

constexpr std::size_t logLinesHeld = 32 * 1024;

// What the directory in turn has made visible: its entries added to the total
// and shown, its log lines appended. When the directory is done again, these
// are not made again.
struct Visible {
  long entries = 0;
  long reports = 0;
};

// The counts of one attempt at the directory in turn.
struct Attempt {
  Visible& visible;
  long entries = 0;
  long reports = 0;
};

struct Pass {
  RunSettings& run;
  std::deque<DirectoryAhead> ahead;  // oldest first, each after the one in turn
  bool workingAhead = false;         // workers there are, and no shortage stopped them
  long nextToOpen = 1;               // the next directory to open ahead
  long heldUntil = 0;  // a directory that could not be opened ahead: none after it before its turn
  std::string logPlace;         // where the error log is; "" with the log off
  std::string proDoorIdentity;  // the ProDoor directory and the log's (fileIdentity)
  std::string logDirectoryIdentity;
  PendingLog log;
};

// The lines written out; the log closed too when the next line must open it
// anew, or when the pass is done with it.
void writeLog(Pass& pass, Visible& visible, bool close) {
  PendingLog& log = pass.log;
  const long count = log.count;
  log.count = 0;
  try {
    if (count > 0) {
      writeText(log.file, log.lines);
      flushFile(log.file);
      log.lines.clear();
      // In the log now: a failure to close it does not take them out.
      visible.reports += count;
    }
    if (close) closeFile(log.file);
  } catch (RunTimeError& error) {
    log.lines.clear();
    abandonFile(log.file);  // the report of the failure may append to it
    error.where = "closeFile " + errorLogName(pass.run);
    throw;
  }
}

void logLine(Pass& pass, Visible& visible, std::string_view prefix, std::string_view text) {
  PendingLog& log = pass.log;
  if (!log.file.isOpen()) log.file = openForAppend(errorLogName(pass.run));
  log.lines.append(prefix);
  log.lines.append(text);
  log.lines.append("\r\n", 2);
  ++log.count;
  const bool cutMark = std::memchr(prefix.data(), 26, prefix.size()) != nullptr ||
                       std::memchr(text.data(), 26, text.size()) != nullptr;
  if (cutMark || log.lines.size() >= logLinesHeld) writeLog(pass, visible, cutMark);
}

// Lines not yet written are dropped; the log stays as it was, and open when
// it was, as converting in turn keeps it.
void dropUnwrittenLines(Pass& pass) {
  pass.log.lines.clear();
  pass.log.count = 0;
}

// A part's entries added and shown and its log lines logged, as converting
// them one by one shows and logs them; what an earlier attempt made visible
// is passed over.
void showPart(Pass& pass, const DirectoryConversion& c, const ConvertedPart& part,
              Attempt& attempt) {
  RunSettings& run = pass.run;
  std::size_t nextReport = 0;
  std::uint32_t textStart = 0;
  auto logReportsUpTo = [&](std::size_t entries) {
    for (; nextReport < part.reports.size() && part.reports[nextReport].entries <= entries;
         ++nextReport) {
      const PartReport& report = part.reports[nextReport];
      const std::string_view text(part.texts.data() + textStart, report.end - textStart);
      textStart = report.end;
      if (++attempt.reports <= attempt.visible.reports) continue;
      logLine(pass, attempt.visible, report.missingDescription ? c.reportPrefix : "", text);
    }
  };
  logReportsUpTo(0);
  for (std::size_t i = 0; i < part.sizes.size(); ++i) {
    if (++attempt.entries > attempt.visible.entries) {
      run.totalKBytes += part.sizes[i];
      showTotal(run);
      attempt.visible.entries = attempt.entries;
    }
    logReportsUpTo(i + 1);
  }
}

// Every directory ahead given up; with wait, its files closed and removed
// before this returns, so that what they held is free again.
void giveUpAhead(Pass& pass, bool wait) noexcept {
  for (DirectoryAhead& directory : pass.ahead) {
    if (wait) {
      dropWork(std::move(directory.work));
    } else {
      abandonWork(std::move(directory.work));
    }
  }
  pass.ahead.clear();
}

// A shortage met while work is done ahead: the run is brought back to what
// converting in turn holds (no work ahead, no worker, no old listing held),
// and stays so. The lines not yet written are made again by the next attempt.
void dropWorkAhead(Pass& pass, std::shared_ptr<WorkAhead> work) noexcept {
  dropWork(std::move(work));
  giveUpAhead(pass, true);
  endWorkers();
  pass.workingAhead = false;
  dropUnwrittenLines(pass);
}

// What the pass writes before directory k's turn, the directories before it
// being the one in turn (its listing inTurnListing) and those ahead.
WrittenBefore writtenBefore(const Pass& pass, const std::string& inTurnListing) {
  WrittenBefore written;
  written.directories.push_back(pass.proDoorIdentity);
  if (errorLogWritten(pass.run)) {
    written.directories.push_back(pass.logDirectoryIdentity);
    written.files.push_back(disk().fileIdentity(errorLogName(pass.run)));
  }
  written.files.push_back(disk().fileIdentity(inTurnListing));
  for (const DirectoryAhead& directory : pass.ahead) {
    written.files.push_back(disk().fileIdentity(directory.listingName));
  }
  return written;
}

// A directory's listing may be written aside before the directories ahead of
// it are done only where none of them writes: not in the place of one of
// their listings or of the error log; "" (a place that cannot be told) is
// any of them.
bool mayWriteAhead(const Pass& pass, const std::string& listingPlace,
                   const std::string& inTurnPlace) {
  if (listingPlace.empty() || inTurnPlace.empty() || listingPlace == inTurnPlace) return false;
  if (errorLogWritten(pass.run) && (pass.logPlace.empty() || listingPlace == pass.logPlace)) {
    return false;
  }
  for (const DirectoryAhead& directory : pass.ahead) {
    if (listingPlace == directory.listingPlace) return false;
  }
  return true;
}

// Directory k's conversion set up to be done ahead, or nullptr when it must
// be done in its turn.
std::unique_ptr<DirectoryConversion> conversionAhead(const Pass& pass, const DirectoryNames& names,
                                                     const std::string& listingPlace,
                                                     const InTurn& inTurn) {
  if (leavesProDoorDirectory(pass.run, names) ||
      !mayWriteAhead(pass, listingPlace, inTurn.listingPlace)) {
    return nullptr;
  }
  WrittenBefore written = writtenBefore(pass, inTurn.listingName);
  const std::string directory = disk().fileIdentity(upperCase(names.path));
  if (!mayReadAhead(written, disk().fileIdentity(names.inputFile), directory)) return nullptr;
  std::unique_ptr<DirectoryConversion> c = newConversion(pass.run, names, true);
  c->writtenBefore = std::move(written);
  c->directoryIdentity = directory;
  return c;
}

// Room for one more file written aside: each work not yet let go of holds
// at most one (a work given up and not yet let go of included), and so does
// the directory in turn.
bool roomToWriteAside(const InTurn& inTurn) {
  return worksHeld() + (inTurn.writtenHere ? 1 : 0) < filesWrittenAside;
}

// More directories opened ahead, up to the bound, in order. One that cannot
// be opened ahead is done in its turn, and none after it is opened before.
// A failure here is never reported: that directory is opened again in its
// turn, where the failure counts.
void openAhead(Pass& pass, long inTurnNumber, const InTurn& inTurn) {
  RunSettings& run = pass.run;
  if (!pass.workingAhead || heldExitSignal() != 0) return;
  if (pass.nextToOpen <= inTurnNumber) pass.nextToOpen = inTurnNumber + 1;
  while (static_cast<long>(pass.ahead.size()) < directoriesAhead && roomToWriteAside(inTurn) &&
         static_cast<double>(pass.nextToOpen) <= run.lastDirectory &&
         pass.heldUntil <= inTurnNumber) {
    const long k = pass.nextToOpen;
    const DirectoryNames names = namesOf(run, k);
    DirectoryAhead directory;
    directory.number = k;
    directory.listingName = names.listingName;
    directory.listingPlace = placeOf(names.listingName);
    bool opened = false;
    try {
      std::unique_ptr<DirectoryConversion> c =
          conversionAhead(pass, names, directory.listingPlace, inTurn);
      if (c) {
        directory.work = startWorkAhead(std::move(c));
        pass.ahead.push_back(std::move(directory));
        opened = true;
      }
    } catch (...) {
      // Done in its turn.
    }
    if (!opened) {
      pass.heldUntil = k;
      return;
    }
    ++pass.nextToOpen;
  }
}

// A part that failed: the entries it converted before its failure are
// shown and logged first, as converting line by line shows them.
void convertAndShowPart(Pass& pass, DirectoryConversion& c, ConvertedPart& part, Attempt& attempt) {
  try {
    convertPart(c, part);
  } catch (...) {
    showPart(pass, c, part, attempt);
    throw;
  }
  showPart(pass, c, part, attempt);
}

// The directory converted in its turn, on this thread.
void convertHere(Pass& pass, DirectoryConversion& c, Attempt& attempt) {
  ConvertedPart part;
  while (!c.ended) {
    part.clear();
    c.shortagesFail = pass.workingAhead;
    convertAndShowPart(pass, c, part, attempt);
  }
}

// The parts a worker converted, shown in order: false when it failed, its
// failure to be met again in turn.
bool showWorkAhead(Pass& pass, WorkAhead& work, Attempt& attempt) {
  ConvertedPart part;
  while (takePart(work, part)) showPart(pass, conversionOf(work), part, attempt);
  return !failureOf(work);
}

// Every line of the directory is converted: its log lines appended, its
// input closed, its listing put in place.
void finishDirectory(Pass& pass, DirectoryConversion& c, long k, Visible& visible) {
  writeLog(pass, visible, false);
  pass.run.firstDirectory = static_cast<float>(k + 1);
  closeFile(c.input);
  const long hold = putInPlace(c.listing);
  if (pass.workingAhead) {
    letGoOnAWorker(hold);
  } else {
    disk().letGo(hold);
  }
}

// The directory in turn the signal handler looks at: the next one once this
// one is in place, when it is already being converted ahead.
OrderPlace placeAhead(const Pass& pass, long k) {
  if (pass.ahead.empty() || pass.ahead.front().number != k) return 0;
  return conversionOf(*pass.ahead.front().work).place;
}

void nameNextInTurn(Pass& pass, long next) {
  nameDirectoryInTurn(placeAhead(pass, next));
}

// The k-th directory, from showing it to its listing in place. Work done
// ahead is used when it finished; when it failed, the directory is done
// again here, where its failures count. A shortage met while work is done
// ahead is met again once with that work given up, and without working ahead
// from then on.
void convertInTurn(Pass& pass, long k) {
  RunSettings& run = pass.run;
  const DirectoryNames names = namesOf(run, k);
  // Shown before its files are opened: a failure to open them is reported
  // with the directory shown.
  run.currentDirectoryPath = names.path;
  run.currentInputFile = names.inputFile;
  showProgress(run, names.listingName);

  std::shared_ptr<WorkAhead> work;
  InTurn inTurn{names.listingName, {}};
  if (!pass.ahead.empty() && pass.ahead.front().number == k) {
    work = std::move(pass.ahead.front().work);
    inTurn.listingPlace = std::move(pass.ahead.front().listingPlace);
    pass.ahead.pop_front();
  }
  Visible visible;
  for (;;) {
    try {
      if (work) {
        DirectoryConversion& ahead = conversionOf(*work);
        nameDirectoryInTurn(ahead.place);
        openAhead(pass, k, inTurn);
        Attempt attempt{visible};
        if (showWorkAhead(pass, *work, attempt)) {
          finishDirectory(pass, ahead, k, visible);
          nameNextInTurn(pass, k + 1);
          return;
        }
        // Done again from its first line: what it left unwritten is made again.
        dropWork(std::exchange(work, nullptr));
        dropUnwrittenLines(pass);
      }
      const std::unique_ptr<DirectoryConversion> c = newConversion(run, names, false);
      nameDirectoryInTurn(c->place);
      openConversion(*c);
      inTurn.listingPlace = replacementPlace(c->listing);
      inTurn.writtenHere = true;
      openAhead(pass, k, inTurn);
      Attempt attempt{visible};
      convertHere(pass, *c, attempt);
      finishDirectory(pass, *c, k, visible);
      nameNextInTurn(pass, k + 1);
      return;
    } catch (...) {
      nameDirectoryInTurn(0);
      // Once only: no work is done ahead from then on.
      if (pass.workingAhead && isShortage(runTimeErrorOf(std::current_exception()))) {
        dropWorkAhead(pass, std::exchange(work, nullptr));
        continue;
      }
      abandonWork(std::move(work));
      // What was logged before the failure is in the log before the failure
      // is reported; a failure to log it came first, and is raised instead.
      writeLog(pass, visible, true);
      throw;
    }
  }
}

// KG=YES goes past a failure in the directory's own files (its files.bbs,
// listing, uploads or file list: a failure that names a file other than the
// log), but never past a shortage, which the next directory would meet too,
// nor past a signal held meanwhile.
bool goesPast(const Pass& pass, const RunTimeError& failure) {
  const RunSettings& run = pass.run;
  return run.keepGoing == "YES" && !isShortage(failure.number) && !failure.name.empty() &&
         failure.name != errorLogName(run) && heldExitSignal() == 0;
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
    Visible visible;
    logLine(pass, visible, message + " ", failure.name);
    writeLog(pass, visible, false);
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

// The run ends as the signal held would have ended it: the listings in place
// stay, everything ahead is given up.
[[noreturn]] void endBySignal(Pass& pass, int signalNumber) {
  nameDirectoryInTurn(0);
  giveUpAhead(pass, false);
  syncPlacedListingsQuietly();
  settleScreen();
  host().endBySignal(signalNumber);
  std::_Exit(128 + signalNumber);  // not reached: the host ends the run
}

}  // namespace

void runConversionPass(RunSettings& run) {
  showModeBanner(run);
  Pass pass{run, {}, false, 1, 0, {}, {}, {}, {}};
  pass.workingAhead = workersAtHand() > 0;
  if (pass.workingAhead) {
    pass.logPlace = errorLogWritten(run) ? placeOf(errorLogName(run)) : std::string();
    pass.proDoorIdentity = disk().fileIdentity(upperCase(run.proDoorPath));
    pass.logDirectoryIdentity = disk().fileIdentity(upperCase(run.errorLogDir));
  }
  try {
    // Counted in whole numbers: from 2^24 on, adding 1 to a float changes
    // nothing, and a huge ND or /Q list must still end.
    for (long k = 1; static_cast<double>(k) <= run.lastDirectory; ++k) {
      try {
        convertInTurn(pass, k);
      } catch (const RunTimeError& failure) {
        if (!goesPast(pass, failure)) throw;
        goPast(pass, k, failure);
      }
      // A signal held while this directory was put in place: the run ends
      // here, unless the next was converted before it came.
      if (const int signalNumber = heldExitSignal()) {
        if (!isConverted(placeAhead(pass, k + 1))) endBySignal(pass, signalNumber);
      }
    }
    nameDirectoryInTurn(0);
    giveUpAhead(pass, false);
    letGoOfHolds();
    closeFile(pass.log.file);
    syncPlacedListings();
  } catch (...) {
    nameDirectoryInTurn(0);
    giveUpAhead(pass, false);
    letGoOfHolds();
    syncPlacedListingsQuietly();
    // A signal held while this directory was put in place came first.
    if (const int signalNumber = heldExitSignal()) endBySignal(pass, signalNumber);
    throw;
  }
}

}  // namespace lumov
