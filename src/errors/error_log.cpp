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

// Held open, the log gets the bytes that opening and closing it for every line
// would give: lines only ever follow what the first opening found, since a
// byte 26 among the last 128, which every opening looks for, can only come
// from a line that holds one, and after such a line the log is opened anew.
// A line written out is written where closing it would have been.
void appendToHeldErrorLog(const RunSettings& run, TextFile& log, std::string_view text) {
  if (!log.isOpen()) log = openForAppend(errorLogName(run));
  try {
    writeLine(log, text);
  } catch (RunTimeError& error) {
    error.where = "closeFile " + errorLogName(run);
    throw;
  }
  if (std::memchr(text.data(), 26, text.size()) != nullptr) closeHeldErrorLog(log);
}

void closeHeldErrorLog(TextFile& log) {
  closeFile(log);
}

}  // namespace lumov
