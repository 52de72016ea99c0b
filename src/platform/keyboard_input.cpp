#include "platform/keyboard_input.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include "platform/exit_signals.h"
#include "platform/keyboard.h"
#include "platform/terminal_output.h"

namespace lumov {

namespace {

// Bytes of one escape sequence arrive together; a lone ESC is followed by silence.
constexpr int escapeTimeoutMilliseconds = 100;

// The program's thread's alone.
struct KeyboardInput {
  bool terminalKeyboard = false;  // standard input is the terminal's keyboard, ours to read
  int wakeDescriptor = -1;        // the reading end of the pipe that wakes a wait
  std::string pendingInput;
  bool inputExhausted = false;
};

KeyboardInput keyboard;

// The pipe whose reading end a wait for a key polls beside the keyboard.
void openWakePipe() {
  int ends[2];
  if (pipe(ends) != 0) return;
  for (int end : ends) {
    fcntl(end, F_SETFD, FD_CLOEXEC);
    fcntl(end, F_SETFL, fcntl(end, F_GETFL) | O_NONBLOCK);
  }
  keyboard.wakeDescriptor = ends[0];
  signalShared.wakeDescriptor = ends[1];
}

void drainWakePipe() {
  char buffer[64];
  while (read(keyboard.wakeDescriptor, buffer, sizeof buffer) > 0) {
  }
}

// The keyboard is gone: nothing is read any more, and no key is made up.
[[noreturn]] void endAfterHangUp() {
  sigset_t all;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, nullptr);
  giveBackAndExitBySignal(SIGHUP);
}

// Reads what standard input has within the timeout (-1: no limit), redrawing
// meanwhile when the terminal asks for it. False when nothing came; the end of
// input is remembered. On the terminal's keyboard the end of input or a
// failure is a hang-up and ends the run.
// Kept whole: the wait, the redraw and the end of input in one loop.
// NOLINTNEXTLINE(readability-function-cognitive-complexity)
bool readInput(int timeoutMilliseconds) {
  KeyboardInput& k = keyboard;
  for (;;) {
    pollfd ready[2] = {{STDIN_FILENO, POLLIN, 0}, {k.wakeDescriptor, POLLIN, 0}};
    int count = poll(ready, k.wakeDescriptor >= 0 ? 2 : 1, timeoutMilliseconds);
    if (count < 0 && errno == EINTR) {
      redrawIfAsked();
      continue;
    }
    if (count == 0) return false;
    if (count > 0 && k.wakeDescriptor >= 0 && ready[1].revents != 0) {
      drainWakePipe();
      redrawIfAsked();
      if (ready[0].revents == 0) {
        if (timeoutMilliseconds == 0) return false;
        continue;
      }
    }
    char buffer[256];
    ssize_t got = count < 0 ? -1 : read(STDIN_FILENO, buffer, sizeof buffer);
    if (got < 0 && (errno == EINTR || (errno == EAGAIN && count > 0))) continue;
    if (got <= 0) {
      if (k.terminalKeyboard) endAfterHangUp();
      k.inputExhausted = true;
      return false;
    }
    k.pendingInput.append(buffer, static_cast<std::size_t>(got));
    return true;
  }
}

// A background job may not take the keyboard: the shell would stop it. A
// terminal that is not the controlling one (a session of "su -c" or setsid)
// has no foreground job, and no job control can stop the program: it is read.
bool inBackground() {
  pid_t foreground = tcgetpgrp(STDIN_FILENO);
  return foreground != -1 && foreground != getpgrp();
}

}  // namespace

void startKeyboard(bool screenOnTerminal) {
  if (screenOnTerminal) openWakePipe();
  if (isatty(STDIN_FILENO) && (!screenOnTerminal || inBackground())) {
    // A screen that is not on the terminal leaves its keyboard alone: nobody
    // sees what it waits for. Such a run, or a background job, runs
    // unattended: no keys, and a wait returns at once.
    keyboard.inputExhausted = true;
  } else if (isatty(STDIN_FILENO)) {
    keyboard.terminalKeyboard = true;
    if (tcgetattr(STDIN_FILENO, &signalShared.savedTermios) == 0) {
      termios raw = signalShared.savedTermios;
      // Keystrokes one at a time, unechoed, Enter as CR; ISIG stays so Ctrl-C interrupts.
      raw.c_lflag &= ~(ECHO | ICANON | IEXTEN);
      raw.c_iflag &= ~(ICRNL | INLCR | IGNCR | IXON);
      raw.c_cc[VMIN] = 1;
      raw.c_cc[VTIME] = 0;
      signalShared.rawTermios = raw;
      signalShared.rawKeyboard = tcsetattr(STDIN_FILENO, TCSANOW, &raw) == 0;
    }
  }
}

std::string nextKeystroke(bool wait) {
  KeyboardInput& k = keyboard;
  for (;;) {
    if (!k.pendingInput.empty()) {
      DecodedKey key{1, k.pendingInput.substr(0, 1)};
      if (k.terminalKeyboard) {
        key = decodeKey(k.pendingInput, k.inputExhausted);
        // The rest of an escape sequence follows at once, or it is a lone ESC.
        while (key.length == 0) {
          bool more = readInput(escapeTimeoutMilliseconds);
          key = decodeKey(k.pendingInput, !more);
        }
      }
      k.pendingInput.erase(0, key.length);
      return key.keystroke;
    }
    if (k.inputExhausted || !readInput(wait ? -1 : 0)) return "";
  }
}

void releaseKeyboard() {
  if (signalShared.rawKeyboard) tcsetattr(STDIN_FILENO, TCSANOW, &signalShared.savedTermios);
  signalShared.rawKeyboard = false;
}

void stopKeyboard() {
  const int writing = signalShared.wakeDescriptor.exchange(-1);
  if (writing >= 0) close(writing);
  if (keyboard.wakeDescriptor >= 0) close(keyboard.wakeDescriptor);
  keyboard.wakeDescriptor = -1;
}

}  // namespace lumov
