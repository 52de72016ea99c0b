// Standard output and input of a Windows process as the program's screen and
// keyboard, and the end of a run by a console event. Everything here is the
// program's thread's, but for what the console's event thread takes under
// the console's lock on the way out.
#pragma once

#include <string>

#include "foundation/screen.h"

namespace lumov {

// Whether standard output is a console (and TERM is not dumb), and whether it
// takes virtual-terminal sequences; the screen log opened. Read once, at start.
void startConsole();
bool drawsOnConsole();

void noteScreen(const Screen& screen);  // the grid the host was last given
void drawConsoleNow(const Screen& screen);
void drawConsoleWhenDue(const Screen& screen);
bool consoleDrawingDue();
// The screen as plain text on standard output; a page ends with a form feed.
void writePlainConsoleScreen(const Screen& screen, bool page);

bool writesScreenLog();
void writeScreenLogFrame(const Screen& screen, const char* event);
void writeScreenLog(const std::string& bytes);
void writeStandardError(const std::string& bytes);
void ringConsoleBell();

std::string nextConsoleKeystroke(bool wait);

// The exit frame, the console released, the screen log closed.
void finishConsole(const Screen& finalScreen);
// A run ended by a console event or a deferred signal: the exit frame, the
// console released, nothing written aside left, status 128 + the signal: the
// Windows form of the POSIX host's end of the same name.
[[noreturn]] void giveBackAndExitBySignal(int signalNumber) noexcept;

}  // namespace lumov
