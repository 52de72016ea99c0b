/*
 * Takes a replacement listing through its last steps: makeDurable writes it out, putInPlace
 * renames it over its target, and syncPlacedListings later syncs each directory that received a
 * rename. The directories noted by putInPlace wait in a list without a lock, which is why both
 * functions that touch it check for the program's thread.
 */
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
    // One sync serves every rename in a directory, so later listings there add nothing and the
    // first name stays.
    if (unsynced.directory == replacement.directory) return;
  }
  unsyncedDirectories().push_back(
      UnsyncedDirectory{replacement.directory, listing, replacement.target});
}

}  // namespace

void makeDurable(TextFile& file) {
  OpenFile& state = openState(file, "closeFile");
  if (state.mode != FileMode::replacement) raiseFor(errorNumber::badFileMode, "closeFile", state);
  ReplacementState& replacement = state.replacement;
  if (replacement.durable) return;
  try {
    // An earlier failure raises again with its own number: flushPending takes the pending bytes
    // even when the write fails, so a second try would find nothing left to write and would pass
    // off a short file as whole.
    if (replacement.writeFailure != 0) raiseRunTimeError(replacement.writeFailure, "");
    flushPending(state);
    // Nothing more is written: the memory goes while the file waits for its turn.
    state.output.pending.bytes.reset();
    state.output.pending.capacity = 0;
    disk().makeDurable(replacement.onDisk);
    replacement.durable = true;
  } catch (RunTimeError& error) {
    if (replacement.writeFailure == 0) replacement.writeFailure = error.number;
    nameFailedOperation(error, "closeFile", state);
    throw;
  }
}

OldListing putInPlace(TextFile& file) {
  checkProgramThread();
  // Taken over first, so that the caller's handle is given up even when a step below raises.
  TextFile closing = std::move(file);
  OpenFile& state = openState(closing, "closeFile");
  if (state.mode != FileMode::replacement) raiseFor(errorNumber::badFileMode, "closeFile", state);
  makeDurable(closing);
  // Only after makeDurable, which needs the state open, and before the rename, so that the file
  // counts as closed whether or not the rename succeeds.
  forget(state);
  OldListing oldListing;
  try {
    oldListing = disk().putInPlace(state.replacement.onDisk);
  } catch (RunTimeError& error) {
    nameFailedOperation(error, "closeFile", state);
    throw;
  }
  noteRenameIn(state.replacement.onDisk, state.name);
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
  // The state is looked at only while the file is open; a closed one has the empty key.
  return file.isOpen() ? file.state()->replacement.onDisk.keyOfPlace : std::string();
}

}  // namespace lumov
