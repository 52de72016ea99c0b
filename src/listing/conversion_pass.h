#pragma once

#include "settings/run_settings.h"

namespace lumov {

// Converts each selected directory's files.bbs into its listing dirN.
void runConversionPass(RunSettings& run);

}  // namespace lumov
