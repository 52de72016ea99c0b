#include <cstring>

#include "errors/errors.h"
#include "foundation/files.h"

namespace lumov {

std::string errorLogName(const RunSettings& run) {
  return run.errorLogDir + "\\Lumov.Err";
}

bool errorLogWritten(const RunSettings& run) {
  return run.errorLogOff == "FALSE" && !run.withoutGtPath;
}

// Opened and closed for every line, so that everything logged before a later
// failure is already in the file.
void appendToErrorLog(const RunSettings& run, const std::string& text) {
  TextFile log = openForAppend(errorLogName(run));
  writeLine(log, text);
  closeFile(log);
}

// Lines appended at once give the bytes that appending them one by one
// gives, as long as no line but the last holds a byte 26: every opening cuts
// the log at a byte 26 among its last 128 bytes, which only such a line can
// bring. A failure leaves none of them in the log.
void appendLinesToErrorLog(const RunSettings& run, std::string_view lines) {
  TextFile log = openForAppend(errorLogName(run));
  try {
    writeText(log, lines);
    closeFile(log);
  } catch (RunTimeError& error) {
    error.where = "closeFile " + errorLogName(run);
    throw;
  }
}

}  // namespace lumov
