/*
 * Gathers text for a file open for writing in a pending buffer, so that short texts go out
 * together. writeText and writeLine copy their text in through writeTo, while startLine and
 * endLine let the caller build a line in the buffer itself. Errors from writing out are given the
 * name of the operation and thrown on.
 */
#include <cstdint>
#include <cstring>
#include <string_view>

#include "foundation/files.h"
#include "foundation/open_file.h"
#include "foundation/run_time_error.h"

namespace lumov {

namespace {

void writeTo(TextFile& file, const char* operation, std::string_view text, bool lineEnd) {
  OpenFile& state = openState(file, operation);
  if (!isWriting(state)) raiseFor(errorNumber::badFileMode, operation, state);
  try {
    const std::int64_t extra = lineEnd ? 2 : 0;
    const std::int64_t size = static_cast<std::int64_t>(text.size());
    PendingOutput& pending = state.output.pending;
    // The line end counts too. Flushing first keeps the earlier bytes ahead of this text in the
    // file.
    if (pending.size + size + extra > bufferSize) {
      flushPending(state);
      if (size >= bufferSize) writeOut(state, text.data(), size);
    }
    if (size < bufferSize) pending.append(text.data(), size);
    if (lineEnd) pending.append("\r\n", 2);
  } catch (RunTimeError& error) {
    nameFailedOperation(error, operation, state);
    throw;
  }
}

}  // namespace

void writeText(TextFile& file, std::string_view text) {
  writeTo(file, "writeText", text, false);
}

void writeLine(TextFile& file, std::string_view text) {
  writeTo(file, "writeLine", text, true);
}

// The caller fills at most size bytes from the returned place, then calls endLine with no other
// write between: endLine sets the pending size from lineStart, so text added meanwhile would be
// lost. The 2 makes room for CR and LF.
char* startLine(TextFile& file, std::int64_t size) {
  OpenFile& state = openState(file, "writeLine");
  if (!isWriting(state)) raiseFor(errorNumber::badFileMode, "writeLine", state);
  OutputState& output = state.output;
  output.lineStart = output.pending.size;
  return output.pending.room(size + 2);
}

// What writeLine does with a line of that size: what was pending before it is
// written first when the line does not fit after it.
void endLine(TextFile& file, const char* end) {
  OpenFile& state = *file.state();
  PendingOutput& pending = state.output.pending;
  const std::int64_t before = state.output.lineStart;
  char* line = pending.bytes.get() + before;
  const std::int64_t size = (end - line) + 2;
  line[size - 2] = '\r';
  line[size - 1] = '\n';
  if (before == 0 || before + size <= bufferSize) {
    pending.size = before + size;
    return;
  }
  // Taken whether or not the write succeeds, as flushPending takes it.
  pending.size = 0;
  try {
    writeOut(state, pending.bytes.get(), before);
  } catch (RunTimeError& error) {
    nameFailedOperation(error, "writeLine", state);
    throw;
  }
  // Source and target overlap when the line is longer than what stood before it, say 300 bytes
  // moved down from offset 100, which memcpy does not allow.
  std::memmove(pending.bytes.get(), line, static_cast<size_t>(size));
  pending.size = size;
}

void flushFile(TextFile& file) {
  OpenFile& state = openState(file, "closeFile");
  try {
    flushPending(state);
  } catch (RunTimeError& error) {
    nameFailedOperation(error, "closeFile", state);
    throw;
  }
}

}  // namespace lumov
