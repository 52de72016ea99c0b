// gt.cnf: GT Power's colours, one key a line in columns 1 and 2, the number from
// column 4.
#include "foundation/files.h"
#include "foundation/numbers.h"
#include "foundation/text.h"
#include "run/configuration.h"

namespace lumov {

std::string colourFileName(const RunSettings& run) {
  return run.gtPath + "\\gt.cnf";
}

void readColourFile(RunSettings& run) {
  TextFile file = openForInput(colourFileName(run));
  while (!atEnd(file)) {
    std::string line = readLine(file);
    // No blanks are trimmed here: a key must start in column 1.
    std::string key = upperCase(leftPart(line, 2));
    float value = readNumber(midPart(line, 4));
    if (key == "FG") {
      run.colourFG = value;
    } else if (key == "HF") {
      run.colourHF = value;
    } else if (key == "WR") {
      run.colourWR = value;
    } else if (key == "WF") {
      run.colourWF = value;
    } else if (key == "DU") {
      run.colourDU = value;
    }
  }
  closeFile(file);
}

}  // namespace lumov
