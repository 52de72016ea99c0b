// How a run ended, for the process's exit status and standard error.
#pragma once

#include <string>

namespace lumov {

struct RunOutcome {
  int exitStatus = 0;
  std::string failureLine;  // for standard error after a reported failure, else ""
};

}  // namespace lumov
