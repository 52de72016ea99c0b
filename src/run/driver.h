// The run from start to end.
#pragma once

#include <string>

namespace lumov {

struct RunOutcome {
  int exitStatus = 0;
  std::string failureLine;  // for standard error after a reported failure, else ""
};

RunOutcome runProgram();

}  // namespace lumov
