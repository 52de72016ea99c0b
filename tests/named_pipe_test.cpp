// A files.bbs that is a named pipe can hold the run in an open or a read, but
// only in its directory's turn. After a failure in directory 1 (a read-only
// error log: 75), directory 3's pipe is never waited for, whether nobody writes
// it or a writer holds it open and never writes: the run ends with 75 at once,
// on one processor or many. With no failure before it, the run waits on the
// pipe with the screen drawn (the title, and the pipe as the file being read),
// and finishes once the pipe is written and closed. Every run here ends by
// itself: one that hangs is killed at its timeout and the test fails.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sched.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utmp.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/file_area.h"
#include "support/lumov_run.h"
#include "support/many_directories.h"
#include "support/temp_dir.h"
#include "support/terminal_emulator.h"

namespace lumov {

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int runTimeoutSeconds = 10;
// The report of the failure cannot be logged either: its message, then the
// final report of the failure to log it.
std::string report75(const TempDir& area) {
  return "lumov: Path/File access Error !...........[Dos Error= 75] (C:\\GT\\Lumov.Err = " +
         area.at(areaFile("GT/Lumov.Err")) +
         ")\nlumov: Lumov stopped: run-time error 75 in openForAppend C:\\GT\\Lumov.Err\n";
}

ManyDirectories threeDirectories() {
  ManyDirectories shape;
  shape.count = 3;
  shape.entries = 2;
  shape.reportEvery = 2;  // a log line in each directory
  return shape;
}

// Directory 3's files.bbs made a named pipe.
std::string makePipe(const TempDir& area) {
  const std::string pipe = area.at(areaFile(inputFile(3)));
  fs::remove(pipe);
  if (mkfifo(pipe.c_str(), 0644) != 0) throw std::runtime_error("mkfifo failed");
  return pipe;
}

struct FailureBeforeThePipe {
  const char* name;
  int processors;  // 0: all the test may use
  bool silentWriter;
};

void PrintTo(const FailureBeforeThePipe& c, std::ostream* out) {
  *out << c.name;
}

class PipeAfterAFailure : public ::testing::TestWithParam<FailureBeforeThePipe> {};

TEST_P(PipeAfterAFailure, RunEndsWithTheFailureAtOnce) {
  const FailureBeforeThePipe& c = GetParam();
  TempDir area;
  const ManyDirectories shape = threeDirectories();
  writeManyDirectories(area, shape);
  area.write(areaFile("GT/Lumov.Err"), "");
  fs::permissions(area.at(areaFile("GT/Lumov.Err")),
                  fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  const std::string pipe = makePipe(area);
  // Open for reading and writing, so the open never waits; never written.
  const int writer = c.silentWriter ? open(pipe.c_str(), O_RDWR | O_CLOEXEC) : -1;
  if (c.silentWriter) {
    ASSERT_GE(writer, 0);
  }

  LumovInvocation invocation;
  invocation.processors = c.processors;
  invocation.timeoutSeconds = runTimeoutSeconds;
  const auto start = Clock::now();
  LumovRun run = runLumov(area, invocation);
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  if (writer >= 0) close(writer);

  EXPECT_EQ(run.exitStatus, 75);
  EXPECT_LT(seconds, 3.0) << "the run waited on directory 3's pipe";
  EXPECT_EQ(run.errors, report75(area));
  for (int n = 1; n <= shape.count; ++n)
    EXPECT_EQ(area.read(areaFile(listingFile(shape, n))), oldListing(n)) << "dir" << n;
  EXPECT_EQ(area.read(areaFile("GT/Lumov.Err")), "");
}

const FailureBeforeThePipe failuresBeforeThePipe[] = {
    {"NobodyWritesOneProcessor", 1, false},
    {"NobodyWritesAllProcessors", 0, false},
    {"SilentWriterOneProcessor", 1, true},
    {"SilentWriterAllProcessors", 0, true},
};

INSTANTIATE_TEST_SUITE_P(NamedPipe, PipeAfterAFailure, ::testing::ValuesIn(failuresBeforeThePipe),
                         [](const ::testing::TestParamInfo<FailureBeforeThePipe>& info) {
                           return std::string(info.param.name);
                         });

// lumov on a pseudo-terminal of 80 x 25, its output applied to a test terminal.
struct LumovOnTerminal {
  pid_t pid = -1;
  int master = -1;
  int status = 0;
  bool ended = false;
  TerminalEmulator terminal;

  LumovOnTerminal(const TempDir& area, int processors) {
    std::vector<std::string> strings = {LUMOV_EXECUTABLE, "TERM=xterm", "GTPATH=C:\\GT",
                                        "LUMOV_DRIVE_C=" + area.at(driveFolder),
                                        "LUMOV_SCREEN_LOG=" + area.at("screen.log")};
    std::vector<char*> argv = {strings[0].data(), nullptr};
    std::vector<char*> envp;
    for (std::size_t i = 1; i < strings.size(); ++i) envp.push_back(strings[i].data());
    envp.push_back(nullptr);
    cpu_set_t one;
    CPU_ZERO(&one);
    if (processors == 1) {
      cpu_set_t allowed;
      sched_getaffinity(0, sizeof allowed, &allowed);
      for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (CPU_ISSET(cpu, &allowed)) {
          CPU_SET(cpu, &one);
          break;
        }
      }
    }
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    int slave = -1;
    if (openpty(&master, &slave, nullptr, nullptr, &size) != 0) return;
    pid = fork();
    if (pid == 0) {
      close(master);
      if (login_tty(slave) != 0 || chdir(area.path().c_str()) != 0) _exit(126);
      for (int s : {SIGINT, SIGTERM, SIGHUP}) signal(s, SIG_DFL);
      if (processors == 1 && sched_setaffinity(0, sizeof one, &one) != 0) _exit(126);
      execve(argv[0], argv.data(), envp.data());
      _exit(127);
    }
    close(slave);
  }
  ~LumovOnTerminal() {
    if (pid > 0 && !ended) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    if (master >= 0) close(master);
  }

  // Reads what the program sends for that long; false once it has ended.
  bool pump(int milliseconds) {
    pollfd fd{master, POLLIN, 0};
    if (poll(&fd, 1, milliseconds) > 0) {
      char buffer[4096];
      ssize_t got = read(master, buffer, sizeof buffer);
      if (got > 0) terminal.feed(std::string_view(buffer, static_cast<std::size_t>(got)));
    }
    if (!ended && waitpid(pid, &status, WNOHANG) == pid) ended = true;
    return !ended;
  }

  bool shows(const std::string& text) const {
    for (const std::string& row : terminal.screenText())
      if (row.find(text) != std::string::npos) return true;
    return false;
  }
};

// The pipe's writer end, opened once the run has opened the pipe for reading.
int openedByTheRun(const std::string& pipe) {
  return open(pipe.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
}

class PipeInItsTurn : public ::testing::TestWithParam<int> {};

TEST_P(PipeInItsTurn, RunWaitsWithTheScreenDrawnAndFinishesOnceWritten) {
  const int processors = GetParam();
  TempDir area;
  const ManyDirectories shape = threeDirectories();
  writeManyDirectories(area, shape);
  const std::string pipe = makePipe(area);

  LumovOnTerminal run(area, processors);
  ASSERT_GT(run.pid, 0);
  const auto deadline = Clock::now() + std::chrono::seconds(runTimeoutSeconds);
  int writer = -1;
  while (writer < 0 && run.pump(10) && Clock::now() < deadline) writer = openedByTheRun(pipe);
  ASSERT_GE(writer, 0) << "the run never opened directory 3's pipe";
  // What was drawn before the open is on the terminal; read it.
  const std::string title = "L U M O V";
  const std::string awaited = "Input File   = C:\\FILES\\D3\\files.bbs";
  const auto drawn = Clock::now() + std::chrono::seconds(2);
  while (!(run.shows(title) && run.shows(awaited)) && run.pump(10) && Clock::now() < drawn) {
  }
  EXPECT_TRUE(run.shows(title)) << "the title is not on the terminal while the run waits";
  EXPECT_TRUE(run.shows(awaited)) << "the terminal does not show the pipe being read";
  EXPECT_FALSE(run.ended) << "the run did not wait for the pipe";

  // A run that let go of the pipe must fail the test, not end it.
  const auto brokenPipe = signal(SIGPIPE, SIG_IGN);
  const std::string entries = entriesOf(shape, 3);
  EXPECT_EQ(write(writer, entries.data(), entries.size()), static_cast<ssize_t>(entries.size()))
      << "the pipe has no reader";
  close(writer);
  signal(SIGPIPE, brokenPipe);
  while (run.pump(20) && Clock::now() < deadline) {
  }
  ASSERT_TRUE(run.ended) << "the run did not end once the pipe was written and closed";
  ASSERT_TRUE(WIFEXITED(run.status));
  EXPECT_EQ(WEXITSTATUS(run.status), 0);
  // The pipe converts as the same text in a file does.
  TempDir plain;
  writeManyDirectories(plain, shape);
  EXPECT_EQ(runLumov(plain, LumovInvocation{}).exitStatus, 0);
  for (int n = 1; n <= shape.count; ++n) {
    EXPECT_EQ(area.read(areaFile(listingFile(shape, n))),
              plain.read(areaFile(listingFile(shape, n))))
        << "dir" << n;
  }
}

INSTANTIATE_TEST_SUITE_P(NamedPipe, PipeInItsTurn, ::testing::Values(1, 0),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return std::string(info.param == 1 ? "OneProcessor" : "AllProcessors");
                         });

}  // namespace

}  // namespace lumov
