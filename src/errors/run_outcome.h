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
};

}  // namespace lumov
