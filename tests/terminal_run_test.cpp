// Whole runs of lumov on a pseudo-terminal, and without a terminal: what
// reaches the screen, the keyboard, the exit status and the terminal afterwards,
// on terminals of any size, resized, stopped and hung up.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>
#include <utmp.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/terminal.h"
#include "support/file_area.h"
#include "support/lumov_run.h"
#include "support/temp_dir.h"
#include "support/terminal_emulator.h"

namespace lumov {

namespace {

constexpr int timeoutMilliseconds = 10000;

std::int64_t nowMilliseconds() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return std::int64_t{now.tv_sec} * 1000 + now.tv_nsec / 1000000;
}

// A GT Power tree in a temporary directory, on drive C.
struct Area {
  TempDir dir;
  Area() {
    dir.write("GT/lv.cnf", "ND=1\r\nPD=C:\\PD\r\nHM=YES\r\n");
    dir.write("GT/gt.cnf", "FG=14\r\nHF=15\r\nWR=9\r\nWF=11\r\nDU=10\r\n");
    dir.makeDirectory("PD");
  }
  std::vector<std::string> environment(const std::string& extra = {}) const {
    std::vector<std::string> env = {"TERM=xterm", "GTPATH=C:\\GT", "LUMOV_DRIVE_C=" + dir.path(),
                                    "LUMOV_SCREEN_LOG=" + dir.at("screen.log")};
    if (!extra.empty()) env.push_back(extra);
    return env;
  }
};

// argv and envp built before fork, so the child only calls execve.
struct ExecArguments {
  std::vector<std::string> strings;
  std::vector<char*> argv, envp;
  ExecArguments(const std::vector<std::string>& args, const std::vector<std::string>& env) {
    strings.push_back(LUMOV_EXECUTABLE);
    strings.insert(strings.end(), args.begin(), args.end());
    strings.insert(strings.end(), env.begin(), env.end());
    for (std::size_t i = 0; i < strings.size(); ++i) {
      (i <= args.size() ? argv : envp).push_back(strings[i].data());
    }
    argv.push_back(nullptr);
    envp.push_back(nullptr);
  }
};

enum class Job {
  alone,       // lumov leads the terminal's session, as a login program would
  foreground,  // a job of a shell, in its own process group, holding the terminal
  background,  // a job started with "&"
  // A session of its own whose terminal is not its controlling one, as under
  // "su -c" or setsid: no process group is in the terminal's foreground.
  notControlling,
};

struct PtyOptions {
  static PtyOptions ofSize(int rows, int columns) {
    PtyOptions options;
    options.rows = rows;
    options.columns = columns;
    return options;
  }
  static PtyOptions ofJob(Job job) {
    PtyOptions options;
    options.job = job;
    return options;
  }

  int rows = 25;
  int columns = 80;
  Job job = Job::alone;
  std::string outputFile;     // standard output to this file instead of the terminal
  bool ignoreHangUp = false;  // SIGHUP ignored, as under nohup
  std::string typedAhead;     // already in the terminal's input when lumov starts
  bool echo = true;           // the terminal's ECHO mode before the run
};

// lumov on the slave side of a pseudo-terminal; the test is the terminal, and
// what lumov sends is applied to a test terminal of the same size.
struct PtyRun {
  pid_t pid = -1;
  int master = -1;
  int slave = -1;  // held open, to read the terminal's modes after the run
  termios before{};
  std::string output;
  TerminalEmulator terminal;
  int status = 0;
  bool ended = false;

  // Kept whole: the child's set-up, step by step.
  // NOLINTNEXTLINE(readability-function-cognitive-complexity)
  PtyRun(const std::vector<std::string>& args, const std::vector<std::string>& env,
         const PtyOptions& options = {})
      : terminal(options.rows, options.columns) {
    ExecArguments exec(args, env);
    winsize size{};
    size.ws_row = static_cast<unsigned short>(options.rows);
    size.ws_col = static_cast<unsigned short>(options.columns);
    if (openpty(&master, &slave, nullptr, nullptr, &size) != 0) return;
    if (!options.echo) {
      termios modes{};
      tcgetattr(slave, &modes);
      modes.c_lflag &= ~ECHO;
      tcsetattr(slave, TCSANOW, &modes);
    }
    tcgetattr(slave, &before);
    if (!options.typedAhead.empty()) send(options.typedAhead);
    pid = fork();
    if (pid == 0) {
      close(master);
      if (options.job == Job::notControlling) {
        if (setsid() < 0) _exit(126);
        for (int standard : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) dup2(slave, standard);
        close(slave);
      } else if (login_tty(slave) != 0) {
        _exit(126);
      }
      // As from an interactive shell, whatever the test runner ignores or blocks.
      for (int s : {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGTSTP, SIGTTOU, SIGCONT, SIGWINCH}) {
        signal(s, SIG_DFL);
      }
      sigset_t none;
      sigemptyset(&none);
      sigprocmask(SIG_SETMASK, &none, nullptr);
      if (options.job == Job::foreground || options.job == Job::background) {
        // The session leader cannot leave its group: a child of it does, and
        // the leader stands in for the shell, passing on how the job ended.
        pid_t job = fork();
        if (job > 0) {
          int jobStatus = 0;
          while (waitpid(job, &jobStatus, 0) < 0) {
          }
          _exit(WIFEXITED(jobStatus) ? WEXITSTATUS(jobStatus) : 128 + WTERMSIG(jobStatus));
        }
        setpgid(0, 0);
        if (options.job == Job::foreground) {
          sigset_t ttou;
          sigemptyset(&ttou);
          sigaddset(&ttou, SIGTTOU);
          sigprocmask(SIG_BLOCK, &ttou, nullptr);
          tcsetpgrp(STDIN_FILENO, getpid());
          sigprocmask(SIG_UNBLOCK, &ttou, nullptr);
        }
      }
      if (!options.outputFile.empty()) {
        int out = open(options.outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out < 0) _exit(126);
        dup2(out, STDOUT_FILENO);
      }
      if (options.ignoreHangUp) signal(SIGHUP, SIG_IGN);
      execve(exec.argv[0], exec.argv.data(), exec.envp.data());
      _exit(127);
    }
  }
  ~PtyRun() {
    if (pid > 0 && !ended) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    if (master >= 0) close(master);
    if (slave >= 0) close(slave);
  }

  // Reads what the program drew within the time; false once it has ended.
  bool pump(int milliseconds) {
    pollfd fd{master, POLLIN, 0};
    if (master >= 0 && poll(&fd, 1, milliseconds) > 0) {
      char buffer[4096];
      ssize_t got = read(master, buffer, sizeof buffer);
      if (got > 0) {
        output.append(buffer, static_cast<std::size_t>(got));
        terminal.feed(std::string_view(buffer, static_cast<std::size_t>(got)));
      }
    } else if (master < 0) {
      poll(nullptr, 0, milliseconds);
    }
    if (!ended && waitpid(pid, &status, WNOHANG) == pid) ended = true;
    return !ended;
  }
  bool waitFor(const std::string& text) {
    std::int64_t deadline = nowMilliseconds() + timeoutMilliseconds;
    while (output.find(text) == std::string::npos) {
      if (!pump(20) || nowMilliseconds() > deadline) return output.find(text) != std::string::npos;
    }
    return true;
  }
  void send(const std::string& keys) {
    ASSERT_EQ(write(master, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  }
  // The exit status, or -1 when the program had to be killed; the rest of the output is read.
  int waitForEnd() {
    std::int64_t deadline = nowMilliseconds() + timeoutMilliseconds;
    while (pump(20)) {
      if (nowMilliseconds() > deadline) return -1;
    }
    pollfd fd{master, POLLIN, 0};
    while (master >= 0 && poll(&fd, 1, 100) > 0) {
      char buffer[4096];
      ssize_t got = read(master, buffer, sizeof buffer);
      if (got <= 0) break;
      output.append(buffer, static_cast<std::size_t>(got));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  termios modes() const {
    termios t{};
    EXPECT_EQ(tcgetattr(slave, &t), 0);
    return t;
  }
  // A new size, as a window manager sets it; the terminal sends SIGWINCH.
  void resize(int rows, int columns) {
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(columns);
    ASSERT_EQ(ioctl(master, TIOCSWINSZ, &size), 0);
    terminal.resize(rows, columns);
  }
  // The window closed: the terminal hangs up.
  void hangUp() {
    close(master);
    master = -1;
  }
};

const std::string firstHelpPage = "[ Syntax Guide ]";
const std::string secondHelpPage = "The following is an example of the format of the lv.cnf file";
const std::string prompt = "<<<<<  Press any key to continue  >>>>>";

TEST(TerminalRun, TextIsShownNeverSentRaw) {
  Area area;
  PtyRun run({"/X\x1b[2J"}, area.environment());
  ASSERT_GT(run.pid, 0);
  const std::string message =
      "Unknown Parameter Passed ------>  (( /X←[2J ))..........[Error = 250]";
  ASSERT_TRUE(run.waitFor(prompt)) << run.output;
  EXPECT_NE(run.output.find(message), std::string::npos);
  run.send("k");
  ASSERT_TRUE(run.waitFor(firstHelpPage));
  run.send("k");
  ASSERT_TRUE(run.waitFor(secondHelpPage));
  run.send("k");
  EXPECT_EQ(run.waitForEnd(), 250);
  EXPECT_EQ(run.output.find("\x1b[2J"), std::string::npos);
  // Standard error, which points at the usage.
  EXPECT_NE(run.output.find("lumov: " + message + " (lumov --help shows the usage)\r\n"),
            std::string::npos);
  // Colours are sent: light green (10) for the message.
  EXPECT_NE(run.output.find("\x1b[0;92;40m"), std::string::npos);
}

TEST(TerminalRun, HelpTakesTwoKeysAndGivesTheTerminalBack) {
  Area area;
  PtyRun run({"/H"}, area.environment("NO_COLOR=1"));
  ASSERT_GT(run.pid, 0);
  ASSERT_TRUE(run.waitFor(firstHelpPage)) << run.output;
  termios during = run.modes();
  EXPECT_EQ(during.c_lflag & (ECHO | ICANON), 0u);
  EXPECT_NE(during.c_lflag & ISIG, 0u);

  run.send("\x1b[A");  // one cursor key: one keystroke
  ASSERT_TRUE(run.waitFor(secondHelpPage));
  std::int64_t quiet = nowMilliseconds() + 300;
  while (nowMilliseconds() < quiet && run.pump(20)) {
  }
  EXPECT_FALSE(run.ended) << "the cursor key counted as more than one key";
  run.send("x");
  EXPECT_EQ(run.waitForEnd(), 0);

  EXPECT_NE(run.output.find("For Using LUMOV"), std::string::npos);
  EXPECT_EQ(run.output.find("\x1b[0;"), std::string::npos) << "colour sent despite NO_COLOR";
  EXPECT_EQ(run.output.find("lumov:"), std::string::npos);
  // The cursor ends below the 25 rows, attributes reset.
  EXPECT_NE(run.output.rfind("\x1b[0m\x1b[?25h\x1b[25;1H\r\n"), std::string::npos);
  termios after = run.modes();
  EXPECT_EQ(after.c_lflag & (ECHO | ICANON), static_cast<tcflag_t>(ECHO | ICANON));

  // The screen log: a frame at each of the two waits, the exit frame last.
  std::vector<std::string> events;
  std::string log = area.dir.read("screen.log");
  for (std::size_t at = 0; at < log.size();) {
    std::size_t end = log.find('\n', at);
    ASSERT_NE(end, std::string::npos);
    std::string header = log.substr(at, end - at);
    ASSERT_EQ(header.rfind("=== ", 0), 0u) << header;
    events.push_back(header.substr(4, header.find(' ', 4) - 4));
    int lines = header == "=== beep" ? 1 : 51;
    for (int line = 0; line < lines && at != std::string::npos; ++line) {
      at = log.find('\n', at);
      if (at != std::string::npos) ++at;
    }
    ASSERT_NE(at, std::string::npos);
    if (events.back() == "exit") {
      EXPECT_EQ(header, "=== exit 11 1");
    }
  }
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(std::count(events.begin(), events.end(), "key"), 2);
  EXPECT_EQ(events.back(), "exit");
}

// Under "su -c" or setsid the terminal is not the controlling one, so no job
// control can stop the program: its keys are the sysop's, and help waits for them.
TEST(TerminalRun, TerminalWithoutJobControlIsRead) {
  Area area;
  PtyRun run({"/H"}, area.environment(), PtyOptions::ofJob(Job::notControlling));
  ASSERT_GT(run.pid, 0);
  ASSERT_TRUE(run.waitFor(firstHelpPage)) << run.output;
  long quiet = nowMilliseconds() + 300;
  while (nowMilliseconds() < quiet && run.pump(20)) {
  }
  ASSERT_FALSE(run.ended) << "the help page did not wait for a key";
  EXPECT_EQ(run.modes().c_lflag & (ECHO | ICANON), 0u);
  run.send("k");
  ASSERT_TRUE(run.waitFor(secondHelpPage));
  run.send("k");
  EXPECT_EQ(run.waitForEnd(), 0);
  EXPECT_EQ(run.modes().c_lflag & (ECHO | ICANON), static_cast<tcflag_t>(ECHO | ICANON));
}

// A job in the background may not take the keyboard: it runs unattended instead
// of being stopped by the terminal, its key waits returning at once.
TEST(TerminalRun, BackgroundJobRunsUnattended) {
  Area area;
  PtyRun run({"/H"}, area.environment(), PtyOptions::ofJob(Job::background));
  ASSERT_GT(run.pid, 0);
  EXPECT_EQ(run.waitForEnd(), 0) << "stopped or failed";
  std::string log = area.dir.read("screen.log");
  EXPECT_NE(log.find("For Using LUMOV"), std::string::npos);
}

TEST(TerminalRun, InterruptRestoresTheTerminal) {
  Area area;
  PtyRun run({"/H"}, area.environment());
  ASSERT_GT(run.pid, 0);
  ASSERT_TRUE(run.waitFor(firstHelpPage)) << run.output;
  run.send("\x03");  // Ctrl-C: the terminal makes it SIGINT
  std::int64_t deadline = nowMilliseconds() + timeoutMilliseconds;
  while (run.pump(20) && nowMilliseconds() < deadline) {
  }
  ASSERT_TRUE(run.ended);
  EXPECT_TRUE(WIFSIGNALED(run.status) && WTERMSIG(run.status) == SIGINT);
  termios after = run.modes();
  EXPECT_EQ(after.c_lflag & (ECHO | ICANON), static_cast<tcflag_t>(ECHO | ICANON));
  std::string log = area.dir.read("screen.log");
  std::size_t exitFrame = log.rfind("=== exit ");
  ASSERT_NE(exitFrame, std::string::npos);
  EXPECT_NE(log.find(firstHelpPage, exitFrame), std::string::npos);
}

// Without a terminal: nothing drawn, the screens that wait and the final screen
// as text, and a wait for a key returns once the input is exhausted.
TEST(TerminalRun, WithoutATerminalTheFinalScreenIsText) {
  Area area;
  ExecArguments exec({"/H"}, area.environment());
  int out[2];
  ASSERT_EQ(pipe(out), 0);
  pid_t pid = fork();
  if (pid == 0) {
    int input = open("/dev/null", O_RDONLY);
    dup2(input, STDIN_FILENO);
    dup2(out[1], STDOUT_FILENO);
    close(out[0]);
    execve(exec.argv[0], exec.argv.data(), exec.envp.data());
    _exit(127);
  }
  close(out[1]);
  std::string output;
  std::int64_t deadline = nowMilliseconds() + timeoutMilliseconds;
  for (;;) {
    pollfd fd{out[0], POLLIN, 0};
    if (poll(&fd, 1, 100) <= 0) {
      if (nowMilliseconds() > deadline) break;
      continue;
    }
    char buffer[4096];
    ssize_t got = read(out[0], buffer, sizeof buffer);
    if (got <= 0) break;
    output.append(buffer, static_cast<std::size_t>(got));
  }
  close(out[0]);
  if (nowMilliseconds() > deadline) kill(pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);

  std::string rule;
  for (int i = 0; i < 74; ++i) rule += "─";
  std::string expected = "\n\n\n  " + rule + "\n                Thanks  For Using LUMOV  v4.4\n";
  // The final screen follows the pages that waited, each closed by a form-feed line.
  ASSERT_NE(output.rfind("\f\n"), std::string::npos);
  std::string finalScreen = output.substr(output.rfind("\f\n") + 2);
  EXPECT_EQ(finalScreen.substr(0, expected.size()), expected);
  EXPECT_EQ(output.find('\x1b'), std::string::npos);
  ASSERT_FALSE(output.empty());
  EXPECT_EQ(output.back(), '\n');

  // The log's exit frame holds the same screen.
  std::string log = area.dir.read("screen.log");
  std::size_t exitFrame = log.rfind("=== exit ");
  ASSERT_NE(exitFrame, std::string::npos);
  EXPECT_NE(
      log.find("  " + rule + "    \n                Thanks  For Using LUMOV  v4.4", exitFrame),
      std::string::npos);
  EXPECT_EQ(log.find("=== beep"), std::string::npos);
}

// The screen log as far as it holds `keys` complete "key" frames; nothing
// while it holds fewer (a frame may be half written).
std::optional<LumovRun> logWithKeys(const TempDir& dir, int keys) {
  std::string log = dir.read("screen.log");
  std::size_t at = 0;
  for (int seen = 0;;) {
    at = log.find("=== key ", at);
    if (at == std::string::npos) return std::nullopt;
    if (++seen == keys) break;
    ++at;
  }
  for (int line = 0; line < 51; ++line) {
    at = log.find('\n', at);
    if (at == std::string::npos) return std::nullopt;
    ++at;
  }
  LumovRun run;
  parseScreenLog(log.substr(0, at), run);
  return run;
}

// The n-th wait's screen (from 1), once the log holds it.
ScreenFrame waitingScreen(PtyRun& run, const TempDir& dir, int n) {
  std::int64_t deadline = nowMilliseconds() + timeoutMilliseconds;
  for (;;) {
    if (std::optional<LumovRun> log = logWithKeys(dir, n)) return log->frame("key", n - 1);
    if (!run.pump(10) || nowMilliseconds() > deadline) {
      ADD_FAILURE() << "no wait number " << n;
      return ScreenFrame{};
    }
  }
}

std::string joined(const std::vector<std::string>& rows) {
  std::string text;
  for (const std::string& row : rows) text += "|" + row + "|\n";
  return text;
}

// Pumps until the test terminal shows the window of the grid, as many rows
// and columns as the terminal has now. The time it took, or -1.
std::int64_t untilShown(PtyRun& run, const ScreenFrame& grid) {
  const std::int64_t start = nowMilliseconds();
  const TerminalWindow window = terminalWindow(run.terminal.rows, run.terminal.columns, grid.row);
  const std::vector<std::string> expected = windowText(grid.rows, window);
  while (run.terminal.screenText() != expected) {
    if (!run.pump(5) || nowMilliseconds() - start > timeoutMilliseconds) {
      ADD_FAILURE() << "the terminal shows\n"
                    << joined(run.terminal.screenText()) << "instead of\n"
                    << joined(expected) << run.terminal.problems();
      return -1;
    }
  }
  return nowMilliseconds() - start;
}

bool raw(const termios& modes) {
  return (modes.c_lflag & (ECHO | ICANON)) == 0;
}

bool cooked(const termios& modes) {
  return (modes.c_lflag & (ECHO | ICANON)) == static_cast<tcflag_t>(ECHO | ICANON);
}

// On terminals smaller than the grid each wait shows a window that holds its
// prompt; nothing wraps or scrolls, and the notice says what is needed.
TEST(TerminalSize, HelpPagesFitAnyTerminal) {
  const struct { int rows, columns; } sizes[] = {{24, 80}, {15, 60}, {10, 40}, {30, 132}};
  for (const auto& size : sizes) {
    SCOPED_TRACE(testing::Message() << size.columns << "x" << size.rows);
    Area area;
    PtyRun run({"/H"}, area.environment(), PtyOptions::ofSize(size.rows, size.columns));
    ASSERT_GT(run.pid, 0);
    for (int page = 1; page <= 2; ++page) {
      SCOPED_TRACE(page);
      ScreenFrame grid = waitingScreen(run, area.dir, page);
      ASSERT_GE(untilShown(run, grid), 0);
      EXPECT_TRUE(run.terminal.clean()) << run.terminal.problems();
      EXPECT_FALSE(run.terminal.bottomRightWritten && size.rows < 25);
      const TerminalWindow window = terminalWindow(size.rows, size.columns, grid.row);
      const int promptRow = 23 - window.firstRow + 1;
      EXPECT_NE(run.terminal.rowText(promptRow).find(prompt.substr(0, size.columns - 20)),
                std::string::npos);
      EXPECT_EQ(run.terminal.row, grid.row - window.firstRow + 1);
      if (size.columns < 80 || size.rows < 24) {
        EXPECT_EQ(run.terminal.rowText(size.rows).find("Lumov needs 80x25"), 0u);
      }
      run.send("k");
    }
    EXPECT_EQ(run.waitForEnd(), 0);
    EXPECT_TRUE(cooked(run.modes()));
  }
}

// A resize while a page waits redraws it at once; shrunk, a key pressed and
// grown back, the page shows nothing of the one before.
TEST(TerminalSize, ResizeDuringAWaitRedraws) {
  Area area;
  PtyRun run({"/H"}, area.environment());
  ASSERT_GT(run.pid, 0);
  ScreenFrame page1 = waitingScreen(run, area.dir, 1);
  ASSERT_GE(untilShown(run, page1), 0);

  run.resize(15, 60);
  std::int64_t redrawn = untilShown(run, page1);
  ASSERT_GE(redrawn, 0);
  EXPECT_LT(redrawn, 1000) << "the wait did not wake for the new size";
  EXPECT_TRUE(run.terminal.clean()) << run.terminal.problems();

  run.send("k");
  ScreenFrame page2 = waitingScreen(run, area.dir, 2);
  ASSERT_GE(untilShown(run, page2), 0);
  run.resize(25, 80);
  ASSERT_GE(untilShown(run, page2), 0);
  run.resize(20, 100);
  ASSERT_GE(untilShown(run, page2), 0);
  EXPECT_TRUE(run.terminal.clean()) << run.terminal.problems();
  run.send("k");
  EXPECT_EQ(run.waitForEnd(), 0);
}

// Ctrl-Z during a wait gives the terminal back; a continue redraws the page,
// whatever the shell wrote meanwhile, and takes the keyboard again.
TEST(TerminalRun, StopAndContinueDuringAWait) {
  for (bool stopped : {true, false}) {
    SCOPED_TRACE(stopped ? "Ctrl-Z, then continued" : "continued only");
    Area area;
    PtyRun run({"/H"}, area.environment(), PtyOptions::ofJob(Job::foreground));
    ASSERT_GT(run.pid, 0);
    ScreenFrame page1 = waitingScreen(run, area.dir, 1);
    ASSERT_GE(untilShown(run, page1), 0);
    const pid_t job = tcgetpgrp(run.master);
    ASSERT_GT(job, 0);
    ASSERT_NE(job, run.pid);
    EXPECT_TRUE(raw(run.modes()));

    if (stopped) {
      run.send("\x1a");
      std::int64_t deadline = nowMilliseconds() + timeoutMilliseconds;
      while (!cooked(run.modes()) && nowMilliseconds() < deadline) run.pump(10);
      EXPECT_TRUE(cooked(run.modes())) << "the terminal stayed raw while stopped";
      std::ifstream stat("/proc/" + std::to_string(job) + "/stat");
      std::string line;
      std::getline(stat, line);
      while (line.find(") T") == std::string::npos && nowMilliseconds() < deadline) {
        run.pump(10);
        std::ifstream again("/proc/" + std::to_string(job) + "/stat");
        std::getline(again, line);
      }
      EXPECT_NE(line.find(") T"), std::string::npos) << line;
    }
    // What the shell writes meanwhile.
    run.pump(50);
    run.terminal.feed("\r\n[1]+  Stopped                 lumov /H\r\n$ fg\r\nlumov /H\r\n");
    ASSERT_EQ(kill(job, SIGCONT), 0);
    ASSERT_GE(untilShown(run, page1), 0);
    EXPECT_TRUE(raw(run.modes()));
    run.send("k");
    ScreenFrame page2 = waitingScreen(run, area.dir, 2);
    ASSERT_GE(untilShown(run, page2), 0);
    run.send("k");
    EXPECT_EQ(run.waitForEnd(), 0);
    EXPECT_TRUE(cooked(run.modes()));
  }
}

// A hang-up during a wait ends the run with the hang-up's status, the terminal
// restored where it still exists: never as a key.
TEST(TerminalRun, HangUpDuringAWait) {
  enum Way { signalOnly, windowClosed, windowClosedUnderNohup };
  for (Way way : {signalOnly, windowClosed, windowClosedUnderNohup}) {
    SCOPED_TRACE(way);
    Area area;
    PtyOptions options;
    options.ignoreHangUp = way == windowClosedUnderNohup;
    PtyRun run({"/H"}, area.environment(), options);
    ASSERT_GT(run.pid, 0);
    ScreenFrame page1 = waitingScreen(run, area.dir, 1);
    ASSERT_GE(untilShown(run, page1), 0);
    if (way == signalOnly) {
      kill(run.pid, SIGHUP);
    } else {
      run.hangUp();
    }
    EXPECT_EQ(run.waitForEnd(), 129);
    if (way == signalOnly) {
      EXPECT_TRUE(cooked(run.modes()));
    }
    LumovRun log;
    parseScreenLog(area.dir.read("screen.log"), log);
    EXPECT_EQ(log.count("key"), 1);
    ASSERT_FALSE(log.events.empty());
    EXPECT_EQ(log.events.back(), "exit");
    EXPECT_EQ(log.exitFrame().text(23, 21, 39), prompt);
  }
}

bool hasTemporaryFile(const std::string& directory) {
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    if (entry.path().filename().string().rfind(".lumov-", 0) == 0) return true;
  }
  return false;
}

// A hang-up while a listing is written: the old listing stays, nothing beside it.
// The directory's files.bbs is a pipe that the test holds open, so the run is
// still reading it, its listing begun beside the old one, when the terminal goes.
TEST(TerminalRun, HangUpDuringAConversion) {
  TempDir area;
  writeStandardArea(area);
  const std::string input = area.at(areaFile("files/one/files.bbs"));
  std::filesystem::remove(input);
  ASSERT_EQ(mkfifo(input.c_str(), 0644), 0);
  const int writeEnd = open(input.c_str(), O_RDWR | O_CLOEXEC);  // never waits for a reader
  ASSERT_GE(writeEnd, 0);
  std::string entries;
  for (int i = 0; i < 100; ++i) entries += "BIGFILE.ZIP    12 01-14-90 One entry of very many\r\n";
  ASSERT_EQ(write(writeEnd, entries.data(), entries.size()), static_cast<ssize_t>(entries.size()));
  const std::string oldListing = "the listing of an earlier run\r\n";
  area.write(areaFile("PD/dir1"), oldListing);
  PtyRun run({}, {"TERM=xterm", "GTPATH=C:\\GT", "LUMOV_DRIVE_C=" + area.at(driveFolder)});
  ASSERT_GT(run.pid, 0);
  const std::string proDoor = area.at(areaFile("PD"));
  std::int64_t deadline = nowMilliseconds() + timeoutMilliseconds;
  while (!hasTemporaryFile(proDoor) && run.pump(10) && nowMilliseconds() < deadline) {
  }
  EXPECT_TRUE(hasTemporaryFile(proDoor)) << "the listing was never being written";
  run.hangUp();
  EXPECT_EQ(run.waitForEnd(), 129);
  EXPECT_EQ(area.read(areaFile("PD/dir1")), oldListing);
  EXPECT_FALSE(hasTemporaryFile(proDoor));
  close(writeEnd);
}

bool showsText(const TerminalEmulator& terminal, const std::string& text) {
  for (const std::string& row : terminal.screenText()) {
    if (row.find(text) != std::string::npos) return true;
  }
  return false;
}

// A files.bbs that is a named pipe holds the run in its open until a writer
// comes, and in its reads while the writer is silent. Meanwhile the terminal
// shows the title, the panel and the file awaited; a resize or a continue
// redraws at once; a hang-up ends the run with 129, and a writer that finishes
// lets it convert the directory.
TEST(TerminalRun, WaitOnANamedPipe) {
  enum Phase { inTheOpen, inARead };
  for (Phase phase : {inTheOpen, inARead}) {
    SCOPED_TRACE(phase == inTheOpen ? "waiting in the open" : "waiting in a read");
    TempDir area;
    writeStandardArea(area);
    // With DZ the entries are converted in turn, by the program's own thread,
    // whatever the processors: the read that waits is its own.
    area.write(areaFile("GT/lv.cnf"), "ND=1\r\nPD=C:\\PD\r\nDZ=YES\r\n");
    const std::string input = area.at(areaFile("files/one/files.bbs"));
    std::filesystem::remove(input);
    ASSERT_EQ(mkfifo(input.c_str(), 0644), 0);
    int writer = -1;
    const std::string head = " --- Utilities ---\r\n";
    if (phase == inARead) {
      writer = open(input.c_str(), O_RDWR | O_CLOEXEC);  // a writer that stays silent
      ASSERT_GE(writer, 0);
      ASSERT_EQ(write(writer, head.data(), head.size()), static_cast<ssize_t>(head.size()));
    }
    PtyRun run({}, {"TERM=xterm", "GTPATH=C:\\GT", "LUMOV_DRIVE_C=" + area.at(driveFolder)});
    ASSERT_GT(run.pid, 0);
    const std::string awaited = "Input File   = C:\\FILES\\ONE\\files.bbs";
    std::int64_t deadline = nowMilliseconds() + timeoutMilliseconds;
    while (!(showsText(run.terminal, "L U M O V") && showsText(run.terminal, awaited)) &&
           run.pump(10) && nowMilliseconds() < deadline) {
    }
    ASSERT_TRUE(showsText(run.terminal, awaited)) << joined(run.terminal.screenText());
    EXPECT_TRUE(showsText(run.terminal, "PD Path = C:\\PD"));
    // Still waiting, in the call by now.
    EXPECT_TRUE(run.pump(200));
    ScreenFrame grid;
    grid.rows = run.terminal.screenText();
    grid.row = run.terminal.row;

    run.resize(15, 60);
    std::int64_t redrawn = untilShown(run, grid);
    ASSERT_GE(redrawn, 0);
    EXPECT_LT(redrawn, 1000) << "the wait did not give way to the new size";
    run.resize(25, 80);
    ASSERT_GE(untilShown(run, grid), 0);
    EXPECT_TRUE(run.terminal.clean()) << run.terminal.problems();
    run.terminal.feed("\r\n$ fg\r\nlumov\r\n");  // what the shell writes meanwhile
    ASSERT_EQ(kill(run.pid, SIGCONT), 0);
    redrawn = untilShown(run, grid);
    ASSERT_GE(redrawn, 0);
    EXPECT_LT(redrawn, 1000) << "the wait did not give way to the continue";
    EXPECT_FALSE(run.ended);

    if (phase == inTheOpen) {
      run.hangUp();
      EXPECT_EQ(run.waitForEnd(), 129);
      EXPECT_FALSE(area.exists(areaFile("PD/dir1")));
    } else {
      const std::string rest = "DEMO.ZIP      10 01-14-90 A demo program\r\n";
      ASSERT_EQ(write(writer, rest.data(), rest.size()), static_cast<ssize_t>(rest.size()));
      close(writer);
      EXPECT_EQ(run.waitForEnd(), 0);
      EXPECT_EQ(area.read(areaFile("PD/dir1")), standardDir1);
    }
    EXPECT_FALSE(hasTemporaryFile(area.at(areaFile("PD"))));
  }
}

// The screen of a frame as text: rows without trailing blanks, each ended by
// LF, trailing empty rows dropped.
std::string plainText(const ScreenFrame& frame) {
  std::string text, kept;
  for (int row = 1; row <= 25; ++row) {
    text += frame.trimmedRow(row) + "\n";
    if (!frame.trimmedRow(row).empty()) kept = text;
  }
  return kept;
}

// Every screen that waited, each followed by a form-feed line, then the final one.
std::string pagesOf(const LumovRun& log) {
  std::string text;
  for (const ScreenFrame& frame : log.frames) {
    if (frame.event == "key") text += plainText(frame) + "\f\n";
  }
  return text + plainText(log.exitFrame());
}

// Standard output to a file or a pipe: the help pages reach it, and an error
// report that waits too; the keys are standard input's bytes.
TEST(NoTerminal, EveryWaitingScreenIsWritten) {
  const struct {
    std::vector<std::string> arguments;
    std::string settings;
    std::string input;
    int waits;
    int status;
  } cases[] = {
      {{"/H"}, standardSettings, "", 2, 0},
      {{"/H"}, standardSettings, "ab", 2, 0},
      {{"/X"}, std::string(standardSettings) + "HM=YES\r\n", "", 3, 250},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.arguments[0] + " " + test.input);
    TempDir area;
    writeStandardArea(area);
    area.write(areaFile("GT/lv.cnf"), test.settings);
    LumovInvocation invocation;
    invocation.arguments = test.arguments;
    invocation.input = test.input;
    LumovRun run = runLumov(area, invocation);
    EXPECT_EQ(run.exitStatus, test.status);
    EXPECT_EQ(run.count("key"), test.waits);
    EXPECT_EQ(run.output, pagesOf(run));
    EXPECT_NE(run.output.find("[ Syntax Guide ]"), std::string::npos);
  }
}

// Standard input a terminal, the screen not on one (a file, or TERM=dumb): the
// terminal's modes are never touched and its keys never read; the run goes on
// by itself.
TEST(NoTerminal, TheTerminalKeyboardIsLeftAlone) {
  const struct {
    const char* name;
    std::string term;
    bool toFile;
  } cases[] = {{"TERM=dumb", "TERM=dumb", false}, {"output to a file", "TERM=xterm", true}};
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    Area area;
    std::vector<std::string> env = area.environment();
    env[0] = test.term;
    PtyOptions options;
    options.typedAhead = "keys\n";
    options.echo = false;
    if (test.toFile) options.outputFile = area.dir.at("help.txt");
    PtyRun run({"/H"}, env, options);
    ASSERT_GT(run.pid, 0);
    ASSERT_EQ(run.waitForEnd(), 0) << "the run waited for the terminal's keys";
    termios after = run.modes();
    EXPECT_EQ(after.c_lflag, run.before.c_lflag);
    EXPECT_EQ(after.c_iflag, run.before.c_iflag);
    EXPECT_EQ(after.c_oflag, run.before.c_oflag);
    EXPECT_EQ(std::memcmp(after.c_cc, run.before.c_cc, sizeof after.c_cc), 0);
    int unread = 0;
    ASSERT_EQ(ioctl(run.slave, FIONREAD, &unread), 0);
    EXPECT_EQ(unread, 5) << "keys were read from the terminal";

    LumovRun log;
    parseScreenLog(area.dir.read("screen.log"), log);
    EXPECT_EQ(log.count("key"), 2);
    std::string text = test.toFile ? area.dir.read("help.txt") : run.output;
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    EXPECT_EQ(text, pagesOf(log));
  }
}

}  // namespace

}  // namespace lumov
