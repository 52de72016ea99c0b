// The one palette of the tests: a distinct colour for each role, so that a
// cell's colour names the role that drew it. In-process tests set it on the
// run (usePalette), whole runs read it from gt.cnf (paletteGtCnf).
#pragma once

#include "settings/run_settings.h"

namespace lumov {

inline constexpr int paletteFG = 14, paletteHF = 15, paletteWR = 9, paletteWF = 11, paletteDU = 10;
// The colour digits of those roles (0-9, then A-V), as the screen log and
// the screen readers give them.
inline constexpr char digitFG = 'E', digitHF = 'F', digitWR = '9', digitWF = 'B', digitDU = 'A';
// The palette as gt.cnf holds it.
inline constexpr const char* paletteGtCnf = "FG=14\r\nHF=15\r\nWR=9\r\nWF=11\r\nDU=10\r\n";

inline void usePalette(RunSettings& run) {
  run.colourFG = paletteFG;
  run.colourHF = paletteHF;
  run.colourWR = paletteWR;
  run.colourWF = paletteWF;
  run.colourDU = paletteDU;
}

}  // namespace lumov
