// Whole runs of lumov on a pseudo-terminal, and one without a terminal: what
// reaches the screen, the keyboard, the exit status and the terminal afterwards.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace lumov {

namespace {

constexpr int timeoutMilliseconds = 10000;

long nowMilliseconds() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * 1000L + now.tv_nsec / 1000000;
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

// lumov on the slave side of a 25 x 80 pseudo-terminal; the test is the terminal.
struct PtyRun {
  pid_t pid = -1;
  int master = -1;
  int slave = -1;  // held open, to read the terminal's modes after the run
  std::string output;
  int status = 0;
  bool ended = false;

  // background: lumov runs in a process group of its own, as a shell's job started with "&".
  PtyRun(const std::vector<std::string>& args, const std::vector<std::string>& env,
         bool background = false) {
    ExecArguments exec(args, env);
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    pid = forkpty(&master, nullptr, nullptr, &size);
    if (pid == 0) {
      // As from an interactive shell, whatever the test runner ignores or blocks.
      for (int s : {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGTSTP}) signal(s, SIG_DFL);
      sigset_t none;
      sigemptyset(&none);
      sigprocmask(SIG_SETMASK, &none, nullptr);
      if (background) {
        // The session leader cannot leave its group: a child of it does, and
        // the leader stands in for the shell, passing on how the job ended.
        pid_t job = fork();
        if (job > 0) {
          int jobStatus = 0;
          waitpid(job, &jobStatus, 0);
          _exit(WIFEXITED(jobStatus) ? WEXITSTATUS(jobStatus) : 128);
        }
        setpgid(0, 0);
      }
      execve(exec.argv[0], exec.argv.data(), exec.envp.data());
      _exit(127);
    }
    if (pid > 0) slave = open(ptsname(master), O_RDWR | O_NOCTTY);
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
    if (poll(&fd, 1, milliseconds) > 0) {
      char buffer[4096];
      ssize_t got = read(master, buffer, sizeof buffer);
      if (got > 0) output.append(buffer, static_cast<std::size_t>(got));
    }
    if (!ended && waitpid(pid, &status, WNOHANG) == pid) ended = true;
    return !ended;
  }
  bool waitFor(const std::string& text) {
    long deadline = nowMilliseconds() + timeoutMilliseconds;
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
    long deadline = nowMilliseconds() + timeoutMilliseconds;
    while (pump(20)) {
      if (nowMilliseconds() > deadline) return -1;
    }
    pollfd fd{master, POLLIN, 0};
    while (poll(&fd, 1, 100) > 0) {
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
  EXPECT_NE(run.output.find("lumov: " + message + "\r\n"), std::string::npos);  // standard error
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
  long quiet = nowMilliseconds() + 300;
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

// A job in the background may not take the keyboard: it runs unattended instead
// of being stopped by the terminal, its key waits returning at once.
TEST(TerminalRun, BackgroundJobRunsUnattended) {
  Area area;
  PtyRun run({"/H"}, area.environment(), true);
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
  long deadline = nowMilliseconds() + timeoutMilliseconds;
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

// Without a terminal: nothing drawn, the final screen as text at the end, and a
// wait for a key returns once the input is exhausted.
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
  long deadline = nowMilliseconds() + timeoutMilliseconds;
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
  EXPECT_EQ(output.substr(0, expected.size()), expected);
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

}  // namespace

}  // namespace lumov
