// The program's screens. Each draws through the console only.
#pragma once

#include "settings/run_settings.h"

namespace lumov {

void showTitleScreen(const RunSettings& run);
void showStatusPanel(const RunSettings& run);
// Two pages, a key wait after each, then the closing screen.
void showHelp(const RunSettings& run);
void showCompletionScreen(const RunSettings& run);
void showClosingScreen(const RunSettings& run);

}  // namespace lumov
