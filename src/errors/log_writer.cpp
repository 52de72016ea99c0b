#include "errors/log_writer.h"

#include <cstring>

#include "foundation/run_time_error.h"

namespace lumov {

namespace {

// Lines kept in memory until this many are written out together.
constexpr std::size_t logLinesWrittenAtOnce = 32 * 1024;

bool holdsCutMark(std::string_view text) {
  return std::memchr(text.data(), 26, text.size()) != nullptr;
}

void writeOut(LogWriter& log, long& logged, bool close) {
  const long count = log.count;
  log.count = 0;
  try {
    if (count > 0) {
      writeText(log.file, log.lines);
      flushFile(log.file);
      log.lines.clear();
      // In the log now: a failure to close it does not take them out.
      logged += count;
    }
    if (close) closeFile(log.file);
  } catch (RunTimeError& error) {
    log.lines.clear();
    abandonFile(log.file);  // the report of the failure may append to it
    error.where = "closeFile " + log.name;
    throw;
  }
}

}  // namespace

void logLine(LogWriter& log, std::string_view prefix, std::string_view text, long& logged) {
  if (!log.file.isOpen()) log.file = openForAppend(log.name);
  log.lines.append(prefix);
  log.lines.append(text);
  log.lines.append("\r\n", 2);
  ++log.count;
  const bool cutMark = holdsCutMark(prefix) || holdsCutMark(text);
  if (cutMark || log.lines.size() >= logLinesWrittenAtOnce) writeOut(log, logged, cutMark);
}

void writeLog(LogWriter& log, long& logged) {
  writeOut(log, logged, false);
}

void writeAndCloseLog(LogWriter& log, long& logged) {
  writeOut(log, logged, true);
}

void dropUnwrittenLines(LogWriter& log) {
  log.lines.clear();
  log.count = 0;
}

void closeLog(LogWriter& log) {
  closeFile(log.file);
}

}  // namespace lumov
