// Runs a command on a pseudo-terminal of 80 columns and 25 rows, reads all
// it draws and throws it away, and exits with the command's status (128 plus
// the signal number when a signal ended it).
//
//   pty-run COMMAND [ARGUMENT...]
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: pty-run COMMAND [ARGUMENT...]\n");
    return 2;
  }
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  int terminal = -1;
  pid_t child = forkpty(&terminal, nullptr, nullptr, &size);
  if (child < 0) {
    std::perror("pty-run: forkpty");
    return 2;
  }
  if (child == 0) {
    execvp(argv[1], argv + 1);
    std::perror("pty-run: exec");
    _exit(127);
  }

  // Drained until the last holder of the terminal's other side is gone (EIO).
  static char buffer[1 << 16];
  for (;;) {
    ssize_t got = read(terminal, buffer, sizeof buffer);
    if (got > 0) continue;
    if (got < 0 && errno == EINTR) continue;
    break;
  }
  close(terminal);

  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) {
      std::perror("pty-run: waitpid");
      return 2;
    }
  }
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return WEXITSTATUS(status);
}
