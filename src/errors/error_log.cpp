#include "errors/errors.h"
#include "foundation/files.h"

namespace lumov {

std::string errorLogName(const RunSettings& run) {
  return run.errorLogDir + "\\Lumov.Err";
}

bool errorLogWritten(const RunSettings& run) {
  return run.errorLogOff == "FALSE" && !run.errorLogDir.empty();
}

// Opened and closed for every line, so that everything logged before a later
// failure is already in the file.
void appendToErrorLog(const RunSettings& run, const std::string& text) {
  TextFile log = openForAppend(errorLogName(run));
  writeLine(log, text);
  closeFile(log);
}

}  // namespace lumov
