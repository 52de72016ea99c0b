// What the conversion pass shows: its mode, the directory being converted and
// the running total.
#pragma once

#include <string>

#include "settings/run_settings.h"

namespace lumov {

void showModeBanner(const RunSettings& run);
// The directory's input file and listing (row 18 on).
void showProgress(const RunSettings& run, const std::string& listingName);
// Shown after every entry: the console writes only what changed, and only
// when the host looks.
void showTotal(const RunSettings& run);
// A directory the pass went past (KG=YES): its path and the failure's message,
// on row 24, which nothing else of the pass uses; it replaces the one before.
void showDirectoryFailure(const RunSettings& run, const std::string& directory,
                          const std::string& message);

}  // namespace lumov
