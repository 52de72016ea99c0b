// Whole runs of "lumov --help" and "lumov --version": the answer on standard
// output and nothing else; no screen, no file and no terminal touched.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "run/conventions.h"
#include "support/file_area.h"
#include "support/lumov_run.h"
#include "support/temp_dir.h"

namespace lumov {

namespace {

// Each test starts the real lumov program as a child process and compares what it leaves behind
// with the answers built in-process by usageText() and versionText(). The shared table of
// conventions drives three of the tests: an ordinary run in a folder that must stay unchanged, a
// run whose output cannot be written, and a run on a pseudo-terminal. The remaining test feeds
// command lines that only resemble a convention and expects the program's own error 250.
struct Convention {
  const char* argument;
  std::string answer;
};

const Convention conventions[] = {
    {"--help", usageText()},
    {"--version", versionText()},
};

// Everything in the area's folder, but the harness's own output files.
std::map<std::string, std::string> areaTree(const TempDir& area) {
  std::map<std::string, std::string> tree = treeContents(area.path());
  tree.erase("stdout");
  tree.erase("stderr");
  return tree;
}

TEST(ConventionsRun, AnswerAloneOnStandardOutput) {
  const std::map<std::string, std::string> withGtPath = {{"GTPATH", "C:\\GT"}};
  const std::map<std::string, std::string> withoutGtPath = {};
  for (const Convention& convention : conventions) {
    for (const auto& environment : {withGtPath, withoutGtPath}) {
      SCOPED_TRACE(std::string(convention.argument) +
                   (environment.empty() ? " without GTPATH" : " with GTPATH"));
      TempDir area;
      writeStandardArea(area);
      // A listing already in place gives the comparison something to catch: a run that rewrote
      // dir1 would change its content.
      area.write(areaFile("PD/dir1"), "old listing\r\n");
      // Taken after the last write to the area and before the run, so a file added, removed or
      // altered in between can only come from lumov.
      const auto before = areaTree(area);

      LumovRun run = runLumov(area, {{convention.argument}, "", environment});
      EXPECT_EQ(run.exitStatus, 0);
      EXPECT_EQ(run.output, convention.answer);
      EXPECT_EQ(run.errors, "");
      EXPECT_FALSE(area.exists("screen.log"));
      EXPECT_EQ(areaTree(area), before);
    }
  }
}

TEST(ConventionsRun, OtherCommandLinesAreTheProgramsOwn) {
  // A convention counts only as the sole argument, spelled exactly. With two arguments the first
  // is the one reported, and the report shows it in capitals: --help followed by --version gives
  // --HELP.
  const struct {
    std::vector<std::string> arguments;
    const char* token;  // named in the report of code 250
  } cases[] = {
      {{"--help", "--version"}, "--HELP"},
      {{"--version="}, "--VERSION="},
      {{"--", "--help"}, "--"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.token);
    TempDir area;
    writeStandardArea(area);
    LumovInvocation invocation;
    invocation.arguments = c.arguments;
    LumovRun run = runLumov(area, invocation);
    EXPECT_EQ(run.exitStatus, 250);
    EXPECT_EQ(run.errors, "lumov: Unknown Parameter Passed ------>  (( " + std::string(c.token) +
                              " ))..........[Error = 250] (lumov --help shows the usage)\n");
    // An exit frame in the screen log shows that this run did open the screen, unlike a
    // convention.
    EXPECT_GT(run.count("exit"), 0);
  }
}

// lumov with standard output on a file descriptor the test chooses; standard
// error goes to a file of the area.
int runWithOutput(const TempDir& area, const char* argument, int output) {
  std::string program = LUMOV_EXECUTABLE;
  std::string errors = area.at("stderr");
  std::vector<char*> argv = {program.data(), const_cast<char*>(argument), nullptr};
  // With an empty environment there is no GTPATH, so the answer has to come without any settings.
  std::vector<char*> envp = {nullptr};
  pid_t child = fork();
  if (child == 0) {
    int err = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // 126 and 127 differ from the expected status 1, so a failed setup cannot pass for lumov's own
    // failure. _exit also keeps the child from flushing output buffers copied from the test
    // process.
    if (err < 0) _exit(126);
    dup2(output, STDOUT_FILENO);
    dup2(err, STDERR_FILENO);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);
  // A child killed by a signal has no exit status; -1 matches no expected value.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(ConventionsRun, AnOutputThatCannotBeWrittenFails) {
  // Opening /dev/full succeeds, but each write to it fails as on a full disk.
  int full = open("/dev/full", O_WRONLY);
  if (full < 0) GTEST_SKIP() << "no /dev/full";
  for (const Convention& convention : conventions) {
    SCOPED_TRACE(convention.argument);
    TempDir area;
    EXPECT_EQ(runWithOutput(area, convention.argument, full), 1);
    EXPECT_EQ(area.read("stderr"), "lumov: cannot write standard output\n");
  }
  close(full);
}

TEST(ConventionsRun, TerminalIsLeftAsItWas) {
  for (const Convention& convention : conventions) {
    SCOPED_TRACE(convention.argument);
    TempDir area;
    writeStandardArea(area);
    std::string program = LUMOV_EXECUTABLE;
    std::vector<std::string> strings = {"TERM=xterm", "GTPATH=C:\\GT",
                                        "LUMOV_DRIVE_C=" + area.at(driveFolder),
                                        "LUMOV_SCREEN_LOG=" + area.at("screen.log")};
    std::vector<char*> envp;
    // These pointers refer into the strings above, so that vector must stay unchanged until the
    // child has called execve.
    for (std::string& s : strings) envp.push_back(s.data());
    envp.push_back(nullptr);
    std::vector<char*> argv = {program.data(), const_cast<char*>(convention.argument), nullptr};

    int master = -1;
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    pid_t child = forkpty(&master, nullptr, nullptr, &size);
    ASSERT_GE(child, 0);
    if (child == 0) {
      execve(argv[0], argv.data(), envp.data());
      _exit(127);
    }
    // The test holds the terminal side open itself: on Linux, reading the master fails once the
    // last holder closes it, and the settings must still be readable after lumov ends. O_NOCTTY
    // keeps it from becoming the test's controlling terminal.
    int slave = open(ptsname(master), O_RDWR | O_NOCTTY);
    termios before{};
    ASSERT_EQ(tcgetattr(slave, &before), 0);

    std::string output;
    int status = 0;
    bool ended = false;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
      pollfd fd{master, POLLIN, 0};
      if (poll(&fd, 1, 20) > 0) {
        char buffer[4096];
        ssize_t got = read(master, buffer, sizeof buffer);
        if (got > 0) {
          output.append(buffer, static_cast<std::size_t>(got));
          // Reading again at once drains the output before the child's end is looked at.
          continue;
        }
      }
      if (ended) break;  // and everything written has been read
      // The end is noted without blocking, and the loop goes round once more. Only a later poll
      // that yields no bytes leaves it, so text written just before the exit is still collected.
      ended = waitpid(child, &status, WNOHANG) == child;
      if (std::chrono::steady_clock::now() > deadline) {
        kill(child, SIGKILL);
        // A killed child is still waited for, so no zombie remains, and its signal status fails
        // the exit check below as well.
        waitpid(child, &status, 0);
        ADD_FAILURE() << "lumov did not end";
        break;
      }
    }
    termios after{};
    ASSERT_EQ(tcgetattr(slave, &after), 0);
    close(slave);
    close(master);

    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // The terminal turns each line feed into CR LF; nothing else is sent.
    std::string expected;
    for (char c : convention.answer)
      expected += c == '\n' ? std::string("\r\n") : std::string(1, c);
    EXPECT_EQ(output, expected);
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    EXPECT_EQ(after.c_iflag, before.c_iflag);
    EXPECT_EQ(after.c_oflag, before.c_oflag);
    // The environment named this path for a screen log, so its absence means no screen was
    // recorded.
    EXPECT_FALSE(area.exists("screen.log"));
  }
}

}  // namespace

}  // namespace lumov
