// How a run ended, for the process's exit status and standard error.
#pragma once

#include <string>
#include <vector>

namespace lumov {

struct RunOutcome {
  int exitStatus = 0;
  // After a reported failure, standard error's lines (UTF-8, without the
  // program's name): one for each report begun, in order; else none.
  std::vector<std::string> failureLines;
  // A worker still busy with work given up at a failure, which must never
  // meet the program's state as the process takes it down: the process then
  // ends at once, once the files written aside are removed and the output
  // flushed.
  bool workersStillBusy = false;
};

}  // namespace lumov
