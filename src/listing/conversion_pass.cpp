#include "listing/conversion_pass.h"

#include <cstring>
#include <deque>
#include <exception>
#include <memory>
#include <string>

#include "errors/errors.h"
#include "foundation/console.h"
#include "foundation/files.h"
#include "foundation/host.h"
#include "foundation/numbers.h"
#include "foundation/run_time_error.h"
#include "foundation/text.h"
#include "listing/conversion_workers.h"
#include "listing/directory_files.h"
#include "listing/listing_entry.h"
#include "listing/upload_description.h"

namespace lumov {

namespace {

bool isQuick(const RunSettings& run) {
  return run.quickMode == "YES";
}

void showModeBanner(const RunSettings& run) {
  bool quick = isQuick(run);
  locate(13, 30);
  setColour(run.colourDU);
  printText("Lumov [ ");
  setColour(run.colourHF);
  printText(quick ? "QUICK" : "NORMAL");
  setColour(run.colourDU);
  printLine(" ] Mode");

  locate(14, 30);
  setColour(run.colourFG);
  printLine(std::string(quick ? 20 : 21, '-'));

  locate(15, quick ? 23 : 26);
  setColour(run.colourWF);
  printLine(quick ? "* Up_Dating ONLY Requested File(s) *" : "* Up_Dating - ALL - File(s) *");
}

// The trailing blanks wipe what is left of a longer name from the directory before.
void showProgress(const RunSettings& run, const std::string& listingName) {
  locate(18, 11);
  setColour(run.colourHF);
  printLine("Lumov Now Creating.... ");

  locate(20, 15);
  setColour(run.colourWF);
  printText("Input File   = ");
  setColour(run.colourDU);
  printLine(run.currentInputFile + std::string(10, ' '));

  locate(21, 15);
  setColour(run.colourWF);
  printText("Output File  = ");
  setColour(run.colourDU);
  printLine(listingName + std::string(9, ' '));
}

// The total as last shown, while nothing else has been written to the screen
// since: a total that shows the same digits again (a large total changes only
// in its seventh digit) leaves the screen as it is.
struct ShownTotal {
  char number[printedNumberRoom];
  long size = -1;       // -1: not shown since the screen last changed
  bool behind = false;  // entries added since, while the host did not look
};

void drawTotal(const RunSettings& run, ShownTotal& shown) {
  shown.behind = false;
  char number[printedNumberRoom];
  const char* numberEnd = writePrintedNumber(number, roundDown(run.totalKBytes));
  const long size = static_cast<long>(numberEnd - number);
  const std::string_view digits(number, static_cast<std::size_t>(size));
  if (size == shown.size) {
    if (digits == std::string_view(shown.number, static_cast<std::size_t>(size))) return;
    if (reprintShownPart(17, 11, 2, run.colourDU, digits)) {
      std::memcpy(shown.number, number, static_cast<std::size_t>(size));
      return;
    }
  }
  const ColouredText parts[] = {
      {run.colourWF, "Total K-bytes on System = "},
      {run.colourHF, "[ "},
      {run.colourDU, digits},
      {run.colourHF, " ]"},
  };
  printLineAt(17, 11, parts, 4);
  std::memcpy(shown.number, number, static_cast<std::size_t>(size));
  shown.size = size;
}

// Shown after every entry, so the console writes only what changed: mostly
// the last digits of the total. Once shown in a directory, and so known to
// show without failing, it is shown only when the host looks (catchUpTotal
// shows it before anything else is): a million entries need not be
// formatted for nobody.
void showTotal(const RunSettings& run, ShownTotal& shown) {
  if (shown.size >= 0 && !host().looksAtChanges()) {
    shown.behind = true;
    return;
  }
  drawTotal(run, shown);
}

void catchUpTotal(const RunSettings& run, ShownTotal& shown) {
  if (shown.behind) drawTotal(run, shown);
}

// A /Q entry is part of the listing's name; "\" or ":" would take it out of the
// ProDoor directory.
bool leavesProDoorDirectory(const std::string& listingNumber) {
  return listingNumber.find_first_of("\\:") != std::string::npos;
}

// With DZ=YES an entry reported as missing first looks for a description in
// its upload. With CF=YES (filesOnDisk given) each entry is matched against the
// directory's files, and the files left over are logged once the input is read
// to its end, before the listing is put in place: a listing in place has all
// its lines in the log. Every line of an entry comes before its listing line.
void convertLines(RunSettings& run, TextFile& input, TextFile& listing, TextFile& log,
                  DirectoryFiles* filesOnDisk) {
  const std::string directory = upperCase(run.currentDirectoryPath);
  const std::string reportPrefix = "NO Description Found For:  " + directory + "\\";
  const bool describe = run.descriptionsFromArchives == "YES";
  const bool logging = errorLogWritten(run);
  std::string report;
  ListingEntry entry;
  ShownTotal shown;
  while (!atEnd(input)) {
    const std::string_view line = readLineView(input);
    if (!isEntryLine(line)) {
      writePassThroughLine(listing, line);
      continue;
    }
    parseEntry(line, run.noDescriptionText, entry);
    run.totalKBytes += entry.sizeKBytes;
    drawTotal(run, shown);
    if (describe && entry.reportMissing &&
        describeFromUpload(directory, entry) == ArchiveSearch::unreadable && logging) {
      appendToHeldErrorLog(run, log, "NO Readable FILE_ID.DIZ In:  " + directory + "\\" +
                                         lowerCase(trimTrailing(entry.fileName)));
    }
    if (entry.reportMissing && logging) {
      formReport(reportPrefix, entry.fileName, report);
      appendToHeldErrorLog(run, log, report);
    }
    if (filesOnDisk != nullptr) {
      const std::string name = trimTrailing(entry.fileName);
      if (!markNamed(*filesOnDisk, name)) {
        appendToHeldErrorLog(run, log, "NO File Found For:  " + directory + "\\" + lowerCase(name));
      }
    }
    writeListingEntry(listing, entry);
  }
  if (filesOnDisk != nullptr) {
    for (const std::string& name : unnamedFiles(*filesOnDisk)) {
      appendToHeldErrorLog(run, log,
                           "NOT Listed In files.bbs:  " + directory + "\\" + lowerCase(name));
    }
  }
}

// A finished listing is put in place only once the listings after it are
// being written, so that the device has written it meanwhile: the oldest are
// handed over a batch at a time, to be made durable and renamed while the
// next batches are converted, their directory synced once at the end of the
// pass. At most three batches wait, well below the 64 files written aside that
// the signal handler removes.
constexpr long listingsPerBatch = 8;

// The names of the k-th directory of the pass: a directory's listing number
// is the one after the last directory's.
struct DirectoryNames {
  std::string path;
  std::string inputFile;
  std::string listingNumber;
  std::string listingName;
};

DirectoryNames namesOf(const RunSettings& run, long k) {
  const bool quick = isQuick(run);
  DirectoryNames names;
  names.path = tableEntry(quick ? run.quickPaths : run.directoryTable, k);
  names.inputFile = upperCase(names.path) + "\\files.bbs";
  names.listingNumber =
      quick ? tableEntry(run.quickDirectories, k)
            : trimLeading(numberToText(k == 1 ? run.firstDirectory : static_cast<float>(k)));
  names.listingName = upperCase(run.proDoorPath) + "\\dir" + names.listingNumber;
  return names;
}

// Shown before its files are opened: a failure to open them is reported with
// the directory shown.
void showDirectory(RunSettings& run, const DirectoryNames& names) {
  run.currentDirectoryPath = names.path;
  run.currentInputFile = names.inputFile;
  showProgress(run, names.listingName);
}

// A directory's lines are done: its reports are written out, and its listing
// is closed to be put in place later, handed over with a batch once enough
// wait. The log is closed while the listing is still open, as it was after
// every report, so the two are never open for writing at other times.
void finishDirectory(RunSettings& run, TextFile& log, long k, TextFile& input, TextFile& listing) {
  closeHeldErrorLog(log);
  run.firstDirectory = static_cast<float>(k + 1);
  closeFile(input);
  closeFileLater(listing);
  if (replacementsNotHandedOver() >= 2 * listingsPerBatch) {
    handOverReplacements(listingsPerBatch);
  }
}

// The end of a pass that fails: what was done before the failure is made as it
// would have been had each step finished at once. The listings converted are
// put in place first, then the reports of the directory are written out; a
// failure of either came before the one being raised, and is raised instead.
// When the listings fail, the directory's reports would never have been
// written.
void finishAfterFailure(TextFile& log) {
  try {
    finishReplacements();
  } catch (...) {
    abandonFile(log);
    throw;
  }
  closeHeldErrorLog(log);
}

void convertDirectories(RunSettings& run, TextFile& log) {
  // Counted in whole numbers: from 2^24 on, adding 1 to a float changes nothing,
  // and a huge ND or /Q list must still end.
  for (long k = 1; static_cast<double>(k) <= run.lastDirectory; ++k) {
    const DirectoryNames names = namesOf(run, k);
    showDirectory(run, names);

    // The input first: when both fail, the missing files.bbs is what is reported.
    TextFile input = openForInput(names.inputFile);
    if (isQuick(run) && leavesProDoorDirectory(names.listingNumber)) {
      raiseFileError(64, "openForReplacement", names.listingName);
    }
    // CF writes only log lines: with the log off it does nothing. The files
    // are listed before the listing's own file is made beside them.
    DirectoryFiles filesOnDisk;
    const bool checkFiles = run.checkFilesOnDisk == "YES" && errorLogWritten(run);
    if (checkFiles) filesOnDisk = readDirectoryFiles(upperCase(names.path));
    // Written aside and put in place later; a failure before that leaves the
    // old listing as it was.
    TextFile listing = openForReplacement(names.listingName);
    convertLines(run, input, listing, log, checkFiles ? &filesOnDisk : nullptr);
    finishDirectory(run, log, k, input, listing);
  }
  finishReplacements();
}

struct DirectoryInFlight {
  DirectoryNames names;
  std::string listingEntry;  // the directory entry its listing replaces
  DirectoryConversion conversion;
};

// The directories being converted, oldest first. Those not finished are
// stopped and their listings dropped, as a failure leaves them.
struct DirectoriesInFlight {
  std::deque<std::unique_ptr<DirectoryInFlight>> directories;

  DirectoriesInFlight() = default;
  DirectoriesInFlight(const DirectoriesInFlight&) = delete;
  DirectoriesInFlight& operator=(const DirectoriesInFlight&) = delete;
  ~DirectoriesInFlight() {
    for (auto& directory : directories) stopConversion(directory->conversion);
  }
};

// The files of a directory opened as convertDirectories opens them.
std::unique_ptr<DirectoryInFlight> openDirectory(const RunSettings& run, const DirectoryNames& names) {
  auto directory = std::make_unique<DirectoryInFlight>();
  directory->names = names;
  DirectoryConversion& conversion = directory->conversion;
  conversion.input = openForInput(names.inputFile);
  if (isQuick(run) && leavesProDoorDirectory(names.listingNumber)) {
    raiseFileError(64, "openForReplacement", names.listingName);
  }
  conversion.listing = openForReplacement(names.listingName);
  directory->listingEntry = replacementEntry(conversion.listing);
  conversion.noDescriptionText = run.noDescriptionText;
  conversion.reportPrefix = "NO Description Found For:  " + upperCase(names.path) + "\\";
  return directory;
}

// A directory's files may be opened before the directories ahead of it are
// done only when that cannot change what it reads or where it writes: neither
// file is one of their listings, the error log, or one that opening would
// first put in place (finishesReplacements); "" is any of them.
bool mayOpenAhead(const DirectoriesInFlight& flight, const std::string& logEntry, bool logging,
                  const std::string& entry) {
  if (entry.empty() || finishesReplacements(entry)) return false;
  if (logging && (logEntry.empty() || entry == logEntry)) return false;
  for (const auto& directory : flight.directories) {
    if (directory->listingEntry.empty() || directory->listingEntry == entry) return false;
  }
  return true;
}

// Opened ahead only as far as nothing can fail: a directory that cannot be
// opened is opened again in its turn, which reports what fails.
bool openAhead(const RunSettings& run, DirectoriesInFlight& flight, long k,
               const std::string& logEntry, bool logging) {
  const DirectoryNames names = namesOf(run, k);
  if (isQuick(run) && leavesProDoorDirectory(names.listingNumber)) return false;
  if (!mayOpenAhead(flight, logEntry, logging, directoryEntryOf(names.inputFile)) ||
      !mayOpenAhead(flight, logEntry, logging, directoryEntryOf(names.listingName))) {
    return false;
  }
  try {
    flight.directories.push_back(openDirectory(run, names));
  } catch (...) {
    return false;
  }
  startConversion(flight.directories.back()->conversion);
  return true;
}

// What the program does for each entry that a worker converted: the total
// shown, the report written.
void replayParts(RunSettings& run, TextFile& log, DirectoryConversion& conversion,
                 ConvertedPart& part, ShownTotal& shown) {
  const bool logging = errorLogWritten(run);
  std::string report;
  while (nextPart(conversion, part)) {
    std::size_t nextReported = 0;
    std::uint32_t reportStart = 0;
    for (std::size_t i = 0; i < part.sizes.size(); ++i) {
      run.totalKBytes += part.sizes[i];
      showTotal(run, shown);
      if (nextReported < part.reported.size() && part.reported[nextReported] == i) {
        const std::uint32_t reportEnd = part.reportEnds[nextReported++];
        if (logging) {
          report.assign(conversion.reportPrefix);
          report.append(part.reports, reportStart, reportEnd - reportStart);
          appendToHeldErrorLog(run, log, report);
        }
        reportStart = reportEnd;
      }
    }
  }
}

// What convertDirectories does, with each directory's lines converted on a
// worker's thread while this one shows the totals and writes the reports of
// the directory before it, in the same order and with the same failures: a
// failure in a directory's lines comes after the entries before it are shown
// and logged.
void convertDirectoriesSpread(RunSettings& run, TextFile& log, long directoriesAhead) {
  const bool logging = errorLogWritten(run);
  const std::string logEntry = logging ? directoryEntryOf(errorLogName(run)) : std::string();
  DirectoriesInFlight flight;
  long nextToOpen = 1;
  bool openingAhead = true;
  ConvertedPart part;
  for (long k = 1; static_cast<double>(k) <= run.lastDirectory; ++k) {
    if (flight.directories.empty()) {
      const DirectoryNames names = namesOf(run, k);
      showDirectory(run, names);
      flight.directories.push_back(openDirectory(run, names));
      startConversion(flight.directories.back()->conversion);
      nextToOpen = k + 1;
      openingAhead = true;
    } else {
      showDirectory(run, flight.directories.front()->names);
    }
    while (openingAhead && static_cast<long>(flight.directories.size()) < directoriesAhead &&
           static_cast<double>(nextToOpen) <= run.lastDirectory) {
      openingAhead = openAhead(run, flight, nextToOpen, logEntry, logging);
      if (openingAhead) ++nextToOpen;
    }

    DirectoryInFlight& directory = *flight.directories.front();
    DirectoryConversion& conversion = directory.conversion;
    ShownTotal shown;
    try {
      replayParts(run, log, conversion, part, shown);
    } catch (...) {
      catchUpTotal(run, shown);
      throw;
    }
    catchUpTotal(run, shown);
    if (conversion.failure) std::rethrow_exception(conversion.failure);
    finishDirectory(run, log, k, conversion.input, conversion.listing);
    flight.directories.pop_front();
  }
  finishReplacements();
}

// The directories converted at once beside the one shown: one for each
// worker and a few waiting, every one with its files.bbs and listing open;
// with the batches waiting to be put in place, well below the 64 files written
// aside that the signal handler removes.
long directoriesAhead() {
  const int workers = workersWanted();
  return workers > 0 ? workers + 2 : 0;
}

}  // namespace

void runConversionPass(RunSettings& run) {
  showModeBanner(run);
  TextFile log;  // the error log while a directory's reports are written
  try {
    // Looking into uploads and at the directory's files is done in turn.
    const bool spread = run.descriptionsFromArchives != "YES" && run.checkFilesOnDisk != "YES";
    const long ahead = spread ? directoriesAhead() : 0;
    if (ahead > 1) {
      convertDirectoriesSpread(run, log, ahead);
    } else {
      convertDirectories(run, log);
    }
  } catch (...) {
    finishAfterFailure(log);
    throw;
  }
}

}  // namespace lumov
