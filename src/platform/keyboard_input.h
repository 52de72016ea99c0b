// Standard input as the program's keyboard. A terminal's keyboard is read in raw
// mode without echo, one keystroke at a time; any other input gives one key a
// byte until it is exhausted. A wait for a key also wakes for the redraw that a
// resize or a continue asks for. A terminal keyboard that hangs up (end of
// input, a failure) ends the run as the hang-up signal does.
#pragma once

#include <string>

namespace lumov {

// At start, before the signal handlers are installed. A screen that is not on
// the terminal leaves its keyboard alone.
void startKeyboard(bool screenOnTerminal);
// One keystroke, "" when none; with wait, blocks until one comes, unless the
// input is exhausted.
std::string nextKeystroke(bool wait);
// The terminal's modes as they were.
void releaseKeyboard();
// Nothing more is read: the pipe that wakes a wait is closed.
void stopKeyboard();

}  // namespace lumov
