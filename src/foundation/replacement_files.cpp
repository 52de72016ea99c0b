#include <string>
#include <vector>

#include "foundation/disk.h"
#include "foundation/files.h"
#include "foundation/open_file.h"
#include "foundation/program_thread.h"
#include "foundation/run_time_error.h"

namespace lumov {

namespace {

// Directories with listings renamed into them since they were last synced,
// with the name of the first such listing, which a failure to sync names.
struct UnsyncedDirectory {
  std::string directory;
  std::string firstListing;
  std::string firstTarget;  // its host path
};

std::vector<UnsyncedDirectory>& unsyncedDirectories() {
  static std::vector<UnsyncedDirectory> directories;
  return directories;
}

void noteRenameIn(const Replacement& replacement, const std::string& listing) {
  for (const UnsyncedDirectory& unsynced : unsyncedDirectories()) {
    if (unsynced.directory == replacement.directory) return;
  }
  unsyncedDirectories().push_back(
      UnsyncedDirectory{replacement.directory, listing, replacement.target});
}

}  // namespace

void makeDurable(TextFile& file) {
  OpenFile& state = openState(file, "closeFile");
  if (state.mode != FileMode::replacement) raiseFor(errorNumber::badFileMode, "closeFile", state);
  if (state.durable) return;
  try {
    if (state.writeFailure != 0) raiseRunTimeError(state.writeFailure, "");
    flushPending(state);
    // Nothing more is written: the memory goes while the file waits for its turn.
    state.pending.bytes.reset();
    state.pending.capacity = 0;
    disk().makeDurable(state.replacement);
    state.durable = true;
  } catch (RunTimeError& error) {
    if (state.writeFailure == 0) state.writeFailure = error.number;
    nameFailedOperation(error, "closeFile", state);
    throw;
  }
}

OldListing putInPlace(TextFile& file) {
  checkProgramThread();
  TextFile closing = std::move(file);
  OpenFile& state = openState(closing, "closeFile");
  if (state.mode != FileMode::replacement) raiseFor(errorNumber::badFileMode, "closeFile", state);
  makeDurable(closing);
  forget(state);
  OldListing oldListing;
  try {
    oldListing = disk().putInPlace(state.replacement);
  } catch (RunTimeError& error) {
    nameFailedOperation(error, "closeFile", state);
    throw;
  }
  noteRenameIn(state.replacement, state.name);
  return oldListing;
}

void syncPlacedListings() {
  checkProgramThread();
  std::vector<UnsyncedDirectory> directories;
  directories.swap(unsyncedDirectories());
  for (const UnsyncedDirectory& unsynced : directories) {
    try {
      disk().syncDirectory(unsynced.directory);
    } catch (RunTimeError& error) {
      nameFailedOperation(error, "closeFile", unsynced.firstListing, unsynced.firstTarget);
      throw;
    }
  }
}

std::string fileKeyOfPlace(const std::string& name) {
  return disk().fileKeyOfPlace(name);
}

std::string replacementKeyOfPlace(const TextFile& file) {
  return file.isOpen() ? file.state()->replacement.keyOfPlace : std::string();
}

}  // namespace lumov
