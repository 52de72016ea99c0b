// A signal that ends the run at a random moment of a 100-directory run keeps
// all finished work in order. When the program has exited:
//   - the listings in place are exactly a prefix: new for directories 1 to m,
//     old for m + 1 and later;
//   - the log holds the earlier runs' lines, every line of directories 1 to m,
//     a prefix of m + 1's lines and nothing of a later directory;
//   - nothing written aside (".lumov-...") remains;
//   - the status is 128 + the signal's number (or the signal ended it), with
//     nothing on standard error.
// The directories are large, so the signals land while directories are
// converted, written aside, put in place. The delays come from a fixed seed per
// signal and are spread over the time a whole run takes on this machine.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <iostream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/file_area.h"
#include "support/lumov_run.h"
#include "support/many_directories.h"
#include "support/temp_dir.h"

namespace lumov {

namespace {

namespace fs = std::filesystem;

constexpr int runsPerSignal = 12;
const std::string earlierLog = "NO Description Found For:  C:\\OLD\\old.zip\r\n";

ManyDirectories slowArea() {
  ManyDirectories shape;
  shape.count = 100;
  shape.entries = 2400;
  shape.reportEvery = 150;  // 16 log lines a directory, spread over it
  return shape;
}

// The large files.bbs are made once and linked into each run's area: the run
// only reads them.
struct Inputs {
  TempDir folder;
  explicit Inputs(const ManyDirectories& shape) {
    for (int n = 1; n <= shape.count; ++n) folder.write(inputFile(n), entriesOf(shape, n));
  }
};

void writeArea(const TempDir& area, const ManyDirectories& shape, const Inputs& inputs) {
  ManyDirectories withoutEntries = shape;
  withoutEntries.entries = 0;
  writeManyDirectories(area, withoutEntries);
  for (int n = 1; n <= shape.count; ++n) {
    const std::string input = area.at(areaFile(inputFile(n)));
    fs::remove(input);
    fs::create_hard_link(inputs.folder.at(inputFile(n)), input);
  }
  area.write(areaFile("GT/Lumov.Err"), earlierLog);
}

// The clean run's listings and the lines it appends to the log.
struct Finished {
  std::vector<std::string> listings;  // [n - 1]
  std::vector<std::string> logLines;
  double seconds = 0;
};

Finished finishedRun(const ManyDirectories& shape, const Inputs& inputs) {
  TempDir area;
  writeArea(area, shape, inputs);
  const auto start = std::chrono::steady_clock::now();
  LumovRun run = runLumov(area, LumovInvocation{});
  Finished finished;
  finished.seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_EQ(run.exitStatus, 0) << run.errors;
  for (int n = 1; n <= shape.count; ++n)
    finished.listings.push_back(area.read(areaFile(listingFile(shape, n))));
  const std::string log = area.read(areaFile("GT/Lumov.Err"));
  EXPECT_EQ(log.compare(0, earlierLog.size(), earlierLog), 0);
  finished.logLines = logLines(log.substr(earlierLog.size()));
  return finished;
}

std::vector<std::string> temporariesIn(const std::string& root) {
  std::vector<std::string> found;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (entry.path().filename().string().rfind(".lumov-", 0) == 0)
      found.push_back(fs::relative(entry.path(), root).string());
  }
  return found;
}

// Checks one interrupted run's area against the contract; "" when it holds.
// Kept whole: the checks of the contract, one after the other.
// NOLINTNEXTLINE(readability-function-cognitive-complexity)
std::string orderProblems(const TempDir& area, const ManyDirectories& shape,
                          const Finished& finished, int& m) {
  std::ostringstream problems;
  m = 0;
  while (m < shape.count && area.read(areaFile(listingFile(shape, m + 1))) == finished.listings[m])
    ++m;
  for (int n = m + 1; n <= shape.count; ++n) {
    const std::string listing = area.read(areaFile(listingFile(shape, n)));
    if (listing != oldListing(n)) {
      problems << "dir" << n << " is "
               << (listing == finished.listings[n - 1] ? "new" : "neither old nor new")
               << " after the first old listing, dir" << m + 1 << "\n";
      break;
    }
  }

  const std::string log = area.read(areaFile("GT/Lumov.Err"));
  if (log.compare(0, earlierLog.size(), earlierLog) != 0) {
    problems << "the earlier runs' log lines are gone\n";
  } else {
    const std::vector<std::string> lines = logLines(log.substr(earlierLog.size()));
    if (log.size() < 2 || log.compare(log.size() - 2, 2, "\r\n") != 0)
      problems << "the log ends in half a line\n";
    std::size_t matching = 0;
    while (matching < lines.size() && matching < finished.logLines.size() &&
           lines[matching] == finished.logLines[matching])
      ++matching;
    if (matching < lines.size()) {
      problems << "log line " << matching + 1 << " is \"" << lines[matching]
               << "\", not the run's \""
               << (matching < finished.logLines.size() ? finished.logLines[matching] : "(none)")
               << "\"\n";
    }
    // Every line of 1..m, nothing of m + 2 and later.
    for (std::size_t i = matching; i < finished.logLines.size(); ++i) {
      if (directoryOfLogLine(finished.logLines[i]) <= m) {
        problems << "the log lacks \"" << finished.logLines[i] << "\" of directory "
                 << directoryOfLogLine(finished.logLines[i]) << ", whose listing is new\n";
        break;
      }
    }
    const int lastLogged = matching == 0 ? 0 : directoryOfLogLine(lines[matching - 1]);
    if (lastLogged > m + 1) {
      problems << "the log holds lines up to directory " << lastLogged << ", though dir" << m + 1
               << " is old\n";
    }
  }

  for (const std::string& temporary : temporariesIn(area.at(driveFolder)))
    problems << "left behind: " << temporary << "\n";
  return problems.str();
}

class SignalOrder : public ::testing::TestWithParam<int> {};

TEST_P(SignalOrder, FinishedWorkIsKeptInOrder) {
  const int signal = GetParam();
  const ManyDirectories shape = slowArea();
  const Inputs inputs(shape);
  const Finished finished = finishedRun(shape, inputs);
  ASSERT_FALSE(HasFailure()) << "the run without a signal failed";

  const unsigned seed = 1600 + static_cast<unsigned>(signal);
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> moment(0.0, finished.seconds);
  int interrupted = 0;
  std::ostringstream spread;
  for (int i = 0; i < runsPerSignal; ++i) {
    double delay = moment(random);
    // A run that ended before its signal (the machine got faster than when the
    // whole run was timed) is run again with half the delay, a few times.
    std::unique_ptr<TempDir> kept;
    LumovRun run;
    for (int attempt = 0; attempt < 4; ++attempt, delay /= 2) {
      auto area = std::make_unique<TempDir>();
      writeArea(*area, shape, inputs);
      LumovInvocation invocation;
      invocation.timeoutSeconds = 30 + static_cast<int>(4 * finished.seconds);
      LumovProcess process = spawnLumov(*area, invocation);
      std::this_thread::sleep_for(std::chrono::duration<double>(delay));
      const bool running = !hasEnded(process);
      if (running) kill(process.pid, signal);
      run = awaitLumov(process);
      kept = std::move(area);
      if (running) break;
    }
    const TempDir& area = *kept;

    SCOPED_TRACE("seed " + std::to_string(seed) + ", run " + std::to_string(i + 1) +
                 ", signal after " + std::to_string(delay * 1000) + " ms");
    int m = 0;
    const std::string problems = orderProblems(area, shape, finished, m);
    EXPECT_EQ(problems, "");
    if (run.exitStatus == 0) {
      EXPECT_EQ(m, shape.count) << "status 0, but not every listing is new";
      EXPECT_EQ(run.errors, "");
    } else {
      ++interrupted;
      EXPECT_TRUE(run.exitStatus == 128 + signal || run.signal == signal)
          << "status " << run.exitStatus << ", signal " << run.signal;
      EXPECT_EQ(run.errors, "");
    }
    spread << " " << m;
  }
  std::cout << "signal " << signal << ": a whole run takes " << finished.seconds * 1000
            << " ms; new listings when interrupted:" << spread.str() << "\n";
  // Most signals must land while the run goes on, or the test shows nothing.
  EXPECT_GE(interrupted, runsPerSignal / 2);
}

// A signal while the run waits to open directory 2's files.bbs, a named pipe
// nobody writes, after its work ahead failed and was dropped: the handler
// looks only at what the pass still owns, and the run ends at once with
// directory 1 new and every later one old.
TEST(SignalOrder, ASignalWhileWaitingOnAPipeEndsTheRunAtOnce) {
  ManyDirectories shape;
  shape.count = 4;
  shape.entries = 3000;
  shape.reportEvery = 500;
  TempDir area;
  writeManyDirectories(area, shape);
  const std::string pipe = area.at(areaFile(inputFile(2)));
  fs::remove(pipe);
  ASSERT_EQ(mkfifo(pipe.c_str(), 0644), 0);
  const std::string newDir1 = [&] {
    TempDir clean;
    writeManyDirectories(clean, shape);
    EXPECT_EQ(runLumov(clean, LumovInvocation{}).exitStatus, 0);
    return clean.read(areaFile(listingFile(shape, 1)));
  }();

  LumovInvocation invocation;
  invocation.timeoutSeconds = 30;
  LumovProcess process = spawnLumov(area, invocation);
  // Once dir1 is in place the run goes on to wait on the pipe.
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (area.read(areaFile(listingFile(shape, 1))) != newDir1 &&
         std::chrono::steady_clock::now() < end && !hasEnded(process)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ASSERT_FALSE(hasEnded(process)) << "the run did not wait on the pipe";
  kill(process.pid, SIGTERM);
  const LumovRun run = awaitLumov(process);

  EXPECT_TRUE(run.exitStatus == 128 + SIGTERM || run.signal == SIGTERM)
      << "status " << run.exitStatus << ", signal " << run.signal << "\n"
      << run.errors;
  EXPECT_EQ(run.errors, "");
  EXPECT_TRUE(area.read(areaFile(listingFile(shape, 1))) == newDir1) << "dir1 is not new";
  for (int n = 2; n <= shape.count; ++n)
    EXPECT_EQ(area.read(areaFile(listingFile(shape, n))), oldListing(n)) << "dir" << n;
  EXPECT_EQ(temporariesIn(area.at(driveFolder)), std::vector<std::string>());
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalOrder, ::testing::Values(SIGINT, SIGTERM, SIGHUP),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return info.param == SIGINT    ? "SIGINT"
                                  : info.param == SIGTERM ? "SIGTERM"
                                                          : "SIGHUP";
                         });

}  // namespace

}  // namespace lumov
