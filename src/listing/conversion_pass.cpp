#include "listing/conversion_pass.h"

#include <string>

#include "errors/errors.h"
#include "foundation/console.h"
#include "foundation/files.h"
#include "foundation/numbers.h"
#include "foundation/run_time_error.h"
#include "foundation/text.h"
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

// Shown after every entry, so the console writes only what changed: mostly
// the last digits of the total.
void showTotal(const RunSettings& run) {
  char number[printedNumberRoom];
  const char* numberEnd = writePrintedNumber(number, roundDown(run.totalKBytes));
  const ColouredText parts[] = {
      {run.colourWF, "Total K-bytes on System = "},
      {run.colourHF, "[ "},
      {run.colourDU, std::string_view(number, static_cast<std::size_t>(numberEnd - number))},
      {run.colourHF, " ]"},
  };
  printLineAt(17, 11, parts, 4);
}

// A /Q entry is part of the listing's name; "\" or ":" would take it out of the
// ProDoor directory.
bool leavesProDoorDirectory(const std::string& listingNumber) {
  return listingNumber.find_first_of("\\:") != std::string::npos;
}

// The report of an entry without a description: the prefix, then the name
// without its trailing blanks, in small letters.
void formReport(const std::string& prefix, const std::string& fileName, std::string& report) {
  std::string::size_type end = fileName.size();
  while (end > 0 && fileName[end - 1] == ' ') --end;
  report.assign(prefix);
  for (std::string::size_type i = 0; i < end; ++i) {
    const char c = fileName[i];
    report.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
  }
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
  while (!atEnd(input)) {
    const std::string_view line = readLineView(input);
    if (!isEntryLine(line)) {
      writePassThroughLine(listing, line);
      continue;
    }
    parseEntry(line, run.noDescriptionText, entry);
    run.totalKBytes += entry.sizeKBytes;
    showTotal(run);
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
    const bool quick = isQuick(run);
    run.currentDirectoryPath = tableEntry(quick ? run.quickPaths : run.directoryTable, k);
    run.currentInputFile = upperCase(run.currentDirectoryPath) + "\\files.bbs";
    std::string listingNumber =
        quick ? tableEntry(run.quickDirectories, k) : trimLeading(numberToText(run.firstDirectory));
    std::string listingName = upperCase(run.proDoorPath) + "\\dir" + listingNumber;
    showProgress(run, listingName);

    // The input first: when both fail, the missing files.bbs is what is reported.
    TextFile input = openForInput(run.currentInputFile);
    if (quick && leavesProDoorDirectory(listingNumber)) {
      raiseRunTimeError(64, "openForReplacement " + listingName);
    }
    // CF writes only log lines: with the log off it does nothing. The files
    // are listed before the listing's own file is made beside them.
    DirectoryFiles filesOnDisk;
    const bool checkFiles = run.checkFilesOnDisk == "YES" && errorLogWritten(run);
    if (checkFiles) filesOnDisk = readDirectoryFiles(upperCase(run.currentDirectoryPath));
    // Written aside and put in place later; a failure before that leaves the
    // old listing as it was.
    TextFile listing = openForReplacement(listingName);
    convertLines(run, input, listing, log, checkFiles ? &filesOnDisk : nullptr);
    // The log is closed while the listing is still open, as it was after
    // every report, so the two are never open for writing at other times.
    closeHeldErrorLog(log);

    run.firstDirectory = static_cast<float>(k + 1);
    closeFile(input);
    closeFileLater(listing);
    if (replacementsNotHandedOver() >= 2 * listingsPerBatch) {
      handOverReplacements(listingsPerBatch);
    }
  }
  finishReplacements();
}

}  // namespace

void runConversionPass(RunSettings& run) {
  showModeBanner(run);
  TextFile log;  // the error log while a directory's reports are written
  try {
    convertDirectories(run, log);
  } catch (...) {
    finishAfterFailure(log);
    throw;
  }
}

}  // namespace lumov
