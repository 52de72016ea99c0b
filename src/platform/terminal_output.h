// Standard output as the program's screen. On a terminal (one whose TERM is
// not dumb) the grid is drawn with control sequences, a window of it on a
// smaller terminal, at most so many times a second, and in full again after a
// resize or a continue; otherwise the screens are written as plain text.
#pragma once

#include <cstddef>
#include <string>

#include "foundation/screen.h"

namespace lumov {

// All of it, made again when interrupted; a screen or log that cannot be
// written is left as it is. Safe in a signal handler.
void writeAll(int descriptor, const char* data, std::size_t size);
void writeAll(int descriptor, const std::string& bytes);

// Whether the grid is drawn on a terminal, and in colour (no NO_COLOR), as
// standard output and the environment say; read once, at start.
void startTerminalOutput();
bool drawsOnTerminal();
// Home and erase below: the grid is drawn from the top-left corner.
void clearTerminal();

// Drawn now, whatever the time since the last drawing.
void drawScreenNow(const Screen& screen);
// A change of the grid, drawn when the last drawing is long enough ago.
void drawScreenWhenDue(const Screen& screen);
// Whether a change now would be drawn; one that waits counts as one.
bool drawingDue();

// The grid the host was last given (exit_signals.h), drawn now: before a wait
// for a key, or on a file that may not answer at once. On the program's thread
// only; nothing elsewhere, or before the host started.
void showScreenNow() noexcept;
// The redraw that a resize or a continue asked for, done now on the program's
// thread (the handlers only set flags); false when none was pending.
bool redrawIfAsked() noexcept;

// Around a call that may wait on a file that is not a regular file (a named
// pipe, a device): the screen is drawn first, and while the call waits it is
// interrupted every so often, so that the redraw a resize or a continue asks
// for is made even when the signal came the instant before the call. On the
// program's thread, drawing on a terminal; nothing otherwise.
class WaitOnFile {
 public:
  WaitOnFile() noexcept;
  ~WaitOnFile();
  WaitOnFile(const WaitOnFile&) = delete;
  WaitOnFile& operator=(const WaitOnFile&) = delete;

 private:
  bool interrupting_ = false;
};

// The screen as plain text (trailing blanks and empty rows dropped); a page is
// followed by a line that holds a form feed.
void writePlainScreen(const Screen& screen, bool page);

// Attributes reset, the cursor below the screen.
void releaseTerminalOutput();

}  // namespace lumov
