#include "platform/posix_host.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "platform/pending_temporaries.h"
#include "platform/threads.h"
#include "support/temp_dir.h"

namespace lumov {

namespace {

// What a child process did, run on a started host without a terminal, its
// screen log and a file written aside in dir.
struct ChildRun {
  int status = 0;
  std::string log;
  bool temporaryLeft = false;
  bool wentOn = false;  // the child wrote "went on"
};

Screen shownScreen;

int threadCount() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("Threads:", 0) == 0) return std::stoi(line.substr(8));
  }
  return 1;
}

// The threads of the process before any test ran: one, or more where an
// emulator (qemu-user) runs the tests with threads of its own, which it keeps
// out of the way of a fork.
const int threadsAtStart = threadCount();

// A child of a process with other threads may find a lock they held (the
// heap's): the host is started in a child only of a process with no threads
// but those it began with, as each test is run by ctest.
bool hasOtherThreads() {
  return threadCount() > threadsAtStart;
}

ChildRun runStartedHost(const TempDir& dir, const std::function<void(PosixHost&)>& body) {
  dir.write("aside", "half a listing");
  const std::string log = dir.at("screen.log");
  const std::string aside = dir.at("aside");
  const std::string wentOn = dir.at("went on");
  const pid_t pid = fork();
  if (pid == 0) {
    // The exit signals at their defaults, as a shell starts a program: a test
    // started in the background of a script inherits SIGINT and SIGQUIT
    // ignored, and an ignored exit signal stays ignored.
    for (int s : {SIGINT, SIGQUIT, SIGTERM, SIGHUP}) signal(s, SIG_DFL);
    const int nothing = open("/dev/null", O_RDWR);
    dup2(nothing, STDIN_FILENO);
    dup2(nothing, STDOUT_FILENO);
    setenv("LUMOV_SCREEN_LOG", log.c_str(), 1);
    char program[] = "lumov";
    char* argv[] = {program, nullptr};
    PosixHost host(1, argv);
    host.start();
    shownScreen.cells[0][0].character = 'X';
    host.screenChanged(shownScreen);
    if (!rememberTemporary(aside)) _exit(125);
    body(host);
    close(open(wentOn.c_str(), O_WRONLY | O_CREAT, 0644));
    _exit(0);
  }
  ChildRun run;
  waitpid(pid, &run.status, 0);
  run.log = dir.read("screen.log");
  run.temporaryLeft = dir.exists("aside");
  run.wentOn = dir.exists("went on");
  return run;
}

// The log's last frame is the exit frame of the screen the host was given.
bool endsWithExitFrame(const std::string& log) {
  const std::size_t frame = log.rfind("=== exit ");
  if (frame == std::string::npos || log.find("=== ", frame + 1) != std::string::npos) return false;
  const std::size_t firstRow = log.find('\n', frame) + 1;
  return log.compare(firstRow, 1, "X") == 0;
}

// A signal deferred while finished work was put in place ends the run as the
// signal would have: the exit frame, nothing written aside, then the signal's
// own end, 129 for a hang-up.
TEST(PosixHostTest, AnEndBySignalIsTheSignalsOwn) {
  if (hasOtherThreads()) GTEST_SKIP() << "other threads run in this process";
  for (int signalNumber : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signalNumber);
    TempDir dir;
    ChildRun run = runStartedHost(dir, [&](PosixHost& host) { host.endBySignal(signalNumber); });
    if (signalNumber == SIGHUP) {
      EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 129) << run.status;
    } else {
      EXPECT_TRUE(WIFSIGNALED(run.status) && WTERMSIG(run.status) == signalNumber) << run.status;
    }
    EXPECT_TRUE(endsWithExitFrame(run.log)) << run.log.substr(0, 200);
    EXPECT_FALSE(run.temporaryLeft);
    EXPECT_FALSE(run.wentOn);
  }
}

// While the work in turn is finished, an ending signal defers itself; at any
// other moment, and for a signal that keeps nothing, the run ends at once. A
// note that work is finished counts only for the work in turn, and only while
// it is in turn.
TEST(PosixHostTest, AnEndingSignalWaitsOnlyForTheWorkInTurnFinished) {
  if (hasOtherThreads()) GTEST_SKIP() << "other threads run in this process";
  using Steps = void (*)(PosixHost&);
  const struct {
    const char* what;
    int signalNumber;
    Steps steps;
    bool deferred;
  } cases[] = {
      {"named finished", SIGTERM, [](PosixHost& h) { h.nameWorkInTurn(7, true); }, true},
      {"named finished", SIGINT, [](PosixHost& h) { h.nameWorkInTurn(7, true); }, true},
      {"named finished", SIGHUP, [](PosixHost& h) { h.nameWorkInTurn(7, true); }, true},
      {"named finished", SIGQUIT, [](PosixHost& h) { h.nameWorkInTurn(7, true); }, false},
      {"named, then finished", SIGTERM,
       [](PosixHost& h) {
         h.nameWorkInTurn(7, false);
         h.noteWorkFinished(7);
       },
       true},
      {"named unfinished", SIGTERM, [](PosixHost& h) { h.nameWorkInTurn(7, false); }, false},
      {"named unfinished", SIGHUP, [](PosixHost& h) { h.nameWorkInTurn(7, false); }, false},
      {"none named", SIGTERM, [](PosixHost& h) { h.noteWorkFinished(7); }, false},
      {"another finished", SIGTERM,
       [](PosixHost& h) {
         h.nameWorkInTurn(7, false);
         h.noteWorkFinished(8);
       },
       false},
      {"finished before it was named", SIGTERM,
       [](PosixHost& h) {
         h.noteWorkFinished(7);
         h.nameWorkInTurn(7, false);
       },
       false},
      {"the next named", SIGTERM,
       [](PosixHost& h) {
         h.nameWorkInTurn(7, true);
         h.nameWorkInTurn(8, false);
         h.noteWorkFinished(7);
       },
       false},
      {"none named after", SIGTERM,
       [](PosixHost& h) {
         h.nameWorkInTurn(7, true);
         h.nameWorkInTurn(0, false);
         h.noteWorkFinished(0);
       },
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.signalNumber << " " << c.what);
    TempDir dir;
    ChildRun run = runStartedHost(dir, [&](PosixHost& host) {
      c.steps(host);
      raise(c.signalNumber);
      if (host.deferredExitSignal() != c.signalNumber) _exit(124);
      close(open((std::string(getenv("LUMOV_SCREEN_LOG")) + ".deferred").c_str(),
                 O_WRONLY | O_CREAT, 0644));
      host.endBySignal(host.deferredExitSignal());
    });
    EXPECT_EQ(dir.exists("screen.log.deferred"), c.deferred);
    if (c.signalNumber == SIGHUP) {
      EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 129) << run.status;
    } else {
      EXPECT_TRUE(WIFSIGNALED(run.status) && WTERMSIG(run.status) == c.signalNumber) << run.status;
    }
    EXPECT_TRUE(endsWithExitFrame(run.log));
    EXPECT_FALSE(run.temporaryLeft);
  }
}

void abortAfterAWhile() {
  timespec pause{0, 20'000'000};
  nanosleep(&pause, nullptr);
  abort();
}

// An abort on another thread ends the run at once by the signal, the files
// written aside removed, while the program's thread goes on changing the
// screen: its exit frame is not written from a screen in the middle of a change.
TEST(PosixHostTest, AnAbortOnAnotherThreadEndsTheRunAtOnce) {
  if (hasOtherThreads()) GTEST_SKIP() << "other threads run in this process";
  TempDir dir;
  ChildRun run = runStartedHost(dir, [](PosixHost& host) {
    if (!startThreadWithSignalsBlocked(abortAfterAWhile)) _exit(123);
    timespec start, now;
    clock_gettime(CLOCK_MONOTONIC, &start);
    do {
      for (Cell& cell : shownScreen.cells[1]) ++cell.character;
      host.screenChanged(shownScreen);
      clock_gettime(CLOCK_MONOTONIC, &now);
    } while (now.tv_sec - start.tv_sec < 5);
  });
  EXPECT_TRUE(WIFSIGNALED(run.status) && WTERMSIG(run.status) == SIGABRT) << run.status;
  EXPECT_FALSE(run.wentOn);
  EXPECT_FALSE(run.temporaryLeft);
  EXPECT_EQ(run.log.find("=== exit"), std::string::npos);
}

}  // namespace

}  // namespace lumov
