// The error log as the conversion pass writes it: lines gathered and written
// out in one go, so that a directory of many reports costs a few writes, not
// an opening per line. The log is opened at the first line, as appending that
// line would open it. Lines are written out once they fill the buffer, after a
// line that holds a byte 26 (at which the next opening may cut the log: it is
// closed, and opened anew for the next line), and whenever the caller asks, so
// that the log holds every line before what follows it.
#pragma once

#include <string>
#include <string_view>

#include "foundation/files.h"

namespace lumov {

struct LogWriter {
  std::string name;  // the log's name (errorLogName)
  TextFile file;
  std::string lines;  // not yet written
  long count = 0;     // lines in lines
};

// Every procedure that writes adds the lines now in the log to logged; after a
// failure the lines not written are dropped, the log is closed without them
// and the failure names the log ("closeFile" and its name).
void logLine(LogWriter& log, std::string_view prefix, std::string_view text, long& logged);
// The lines written out; the log stays open.
void writeLog(LogWriter& log, long& logged);
// The lines written out and the log closed, for a report that may append to it.
void writeAndCloseLog(LogWriter& log, long& logged);
// The lines not yet written dropped; the log stays as it was, and open when
// it was.
void dropUnwrittenLines(LogWriter& log);
// Closed as closeFile closes it, once every line is written.
void closeLog(LogWriter& log);

}  // namespace lumov
