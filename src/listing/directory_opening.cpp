#include "listing/directory_opening.h"

#include <cstdint>

#include "errors/errors.h"
#include "foundation/files.h"
#include "foundation/numbers.h"
#include "foundation/run_time_error.h"
#include "foundation/text.h"

namespace lumov {

namespace {

bool isQuick(const RunSettings& run) {
  return run.quickMode == "YES";
}

}  // namespace

// A directory's listing number is the one after the last directory's.
DirectoryNames namesOf(const RunSettings& run, std::int64_t k) {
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

// A /Q entry is part of the listing's name.
bool leavesProDoorDirectory(const RunSettings& run, const DirectoryNames& names) {
  return isQuick(run) && names.listingNumber.find_first_of("\\:") != std::string::npos;
}

std::unique_ptr<DirectoryConversion> newConversion(const RunSettings& run,
                                                   const DirectoryNames& names, bool ahead) {
  auto c = std::make_unique<DirectoryConversion>();
  c->inputFile = names.inputFile;
  c->listingName = names.listingName;
  c->listingRefused = leavesProDoorDirectory(run, names);
  c->directory = upperCase(names.path);
  c->reportPrefix = "NO Description Found For:  " + c->directory + "\\";
  c->noDescriptionText = run.noDescriptionText;
  c->uploadDescriptions = settingIsOn(run.uploadDescriptions);
  c->logging = errorLogWritten(run);
  // CF writes only log lines: with the log off it does nothing.
  c->checkFiles = settingIsOn(run.checkFiles) && c->logging;
  c->ahead = ahead;
  c->place = takeOrderPlace();
  return c;
}

// The input first: when both fail, the missing files.bbs is what is reported.
// The files are listed for CF before the listing's own file is made beside
// them. The listing is written aside and put in place at the end; a failure
// before that leaves the old listing as it was.
void openConversion(DirectoryConversion& c) {
  c.input = c.ahead ? openRegularForInput(c.inputFile) : openForInput(c.inputFile);
  if (c.listingRefused)
    raiseFileError(errorNumber::badFileName, "openForReplacement", c.listingName);
  if (c.checkFiles) c.filesOnDisk = readDirectoryFiles(c.directory);
  c.listing = c.ahead ? openAheadForReplacement(c.listingName) : openForReplacement(c.listingName);
  c.opened = true;
}

}  // namespace lumov
