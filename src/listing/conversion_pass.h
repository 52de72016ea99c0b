#pragma once

#include "run/run_settings.h"

// Converts each selected directory's files.bbs into its listing dirN.
void runConversionPass(RunSettings& run);
