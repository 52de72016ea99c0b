// A directory of the pass: its names, and its files opened the same way in
// its turn and ahead of it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "listing/directory_conversion.h"
#include "settings/run_settings.h"

namespace lumov {

// The names of the k-th directory of the pass.
struct DirectoryNames {
  std::string path;
  std::string inputFile;
  std::string listingNumber;
  std::string listingName;
};

DirectoryNames namesOf(const RunSettings& run, std::int64_t k);
// A quick run's listing number holds "\\" or ":" and would lead out of the
// ProDoor directory: opening its listing fails with 64.
bool leavesProDoorDirectory(const RunSettings& run, const DirectoryNames& names);

// The directory's conversion set up from the run's settings, its files not
// yet open, on the program's thread.
std::unique_ptr<DirectoryConversion> newConversion(const RunSettings& run,
                                                   const DirectoryNames& names, bool ahead);
// Its files.bbs and listing opened: in its turn on the program's thread, or
// ahead of it (only a regular files.bbs, without waiting) on any thread.
void openConversion(DirectoryConversion& conversion);

}  // namespace lumov
