// The run from start to end.
#pragma once

#include "errors/run_outcome.h"

namespace lumov {

RunOutcome runProgram();

}  // namespace lumov
