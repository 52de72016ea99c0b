// The run from start to end.
#pragma once

#include "errors/run_outcome.h"

namespace lumov {

// The run from start to end, every failure reported.
RunOutcome runProgram();

}  // namespace lumov
