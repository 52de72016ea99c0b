// KG=YES: a failure in one directory's own files is logged and shown, that
// directory keeps its old listing, and the pass goes on; the run ends with the
// completion screen and the first failure's number. Every other failure still
// ends the run where it strikes.
#include <sys/stat.h>

#include <filesystem>
#include <ostream>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform_features.h"
#include "support/file_area.h"
#include "support/lumov_run.h"
#include "support/many_directories.h"
#include "support/temp_dir.h"

namespace lumov {

namespace {

namespace fs = std::filesystem;

constexpr int directories = 4;

ManyDirectories keepGoingShape(const std::string& moreSettings = "") {
  ManyDirectories shape;
  shape.count = directories;
  shape.entries = 6;
  shape.reportEvery = 2;
  shape.settings = "KG= yes \r\n" + moreSettings;
  return shape;
}

// How a directory's own files can fail, each before anything of it is written.
struct Breakage {
  const char* name;
  void (*apply)(const TempDir& area, const ManyDirectories& shape, int n);
  int number;
  const char* message;
  std::string (*failingFile)(const ManyDirectories& shape, int n);
};

std::string inputName(const ManyDirectories&, int n) {
  return "C:\\FILES\\D" + std::to_string(n) + "\\files.bbs";
}

std::string listingName(const ManyDirectories&, int n) {
  return "C:\\PD\\dir" + std::to_string(n);
}

const Breakage breakages[] = {
    {"MissingFolder",
     [](const TempDir& area, const ManyDirectories&, int n) {
       fs::remove_all(area.at(areaFile(directoryFolder(n))));
     },
     76, "Path NOT Found !...........[Dos Error= 76]", inputName},
    {"InputIsAFolder",
     [](const TempDir& area, const ManyDirectories&, int n) {
       fs::remove(area.at(areaFile(inputFile(n))));
       area.makeDirectory(areaFile(inputFile(n)));
     },
     75, "Path/File access Error !...........[Dos Error= 75]", inputName},
    {"ReadOnlyListing",
     [](const TempDir& area, const ManyDirectories& shape, int n) {
       chmod(area.at(areaFile(listingFile(shape, n))).c_str(), 0444);
     },
     75, "Path/File access Error !...........[Dos Error= 75]", listingName},
};

// The log a run leaves: each directory's lines in order, with the failure's
// line in place of those of a directory that failed.
std::vector<std::string> expectedLog(const std::vector<std::string>& intactLog, int failed,
                                     const std::string& failureLine) {
  std::vector<std::string> lines;
  bool placed = false;
  for (const std::string& line : intactLog) {
    const int n = directoryOfLogLine(line);
    if (n > failed && !placed) {
      lines.push_back(failureLine);
      placed = true;
    }
    if (n != failed) lines.push_back(line);
  }
  if (!placed) lines.push_back(failureLine);
  return lines;
}

// The two runs need not start in the same second.
std::string withoutClock(const std::string& text) {
  static const std::regex time("[0-9]{2}:[0-9]{2}:[0-9]{2}");
  return std::regex_replace(text, time, "hh:mm:ss");
}

// The last frame before the completion screen clears the pass's screen.
const ScreenFrame& passScreen(const LumovRun& run) {
  const int clears = run.count("clear");
  return run.frame("clear", clears - 1);
}

LumovRun runOn(const TempDir& area, int processors) {
  LumovInvocation invocation;
  invocation.processors = processors;
  return runLumov(area, invocation);
}

void PrintTo(const Breakage& breakage, std::ostream* out) {
  *out << breakage.name;
}

void checkKeepGoing(const Breakage& breakage, const ManyDirectories& shape) {
  constexpr int failed = 2;
  TempDir intact;
  writeManyDirectories(intact, shape);
  const LumovRun intactRun = runOn(intact, 0);
  ASSERT_EQ(intactRun.exitStatus, 0) << intactRun.errors;

  std::string firstScreenLog;
  for (const int processors : {1, 0}) {
    TempDir area;
    writeManyDirectories(area, shape);
    breakage.apply(area, shape, failed);
    const LumovRun run = runOn(area, processors);
    SCOPED_TRACE(processors == 1 ? "one processor" : "all processors");

    const std::string name = breakage.failingFile(shape, failed);
    EXPECT_EQ(run.exitStatus, breakage.number);
    EXPECT_EQ(area.read(areaFile(listingFile(shape, failed))), oldListing(failed));
    for (int n = 1; n <= directories; ++n) {
      if (n == failed) continue;
      EXPECT_EQ(area.read(areaFile(listingFile(shape, n))),
                intact.read(areaFile(listingFile(shape, n))))
          << "directory " << n;
    }
    EXPECT_EQ(logLines(area.read(areaFile("GT/Lumov.Err"))),
              expectedLog(logLines(intact.read(areaFile("GT/Lumov.Err"))), failed,
                          std::string(breakage.message) + " " + name));

    // One line a failed directory, formed as a report's.
    EXPECT_EQ(run.errors.substr(0, run.errors.find(" = ")),
              "lumov: " + std::string(breakage.message) + " (" + name);
    EXPECT_EQ(std::count(run.errors.begin(), run.errors.end(), '\n'), 1);

    // No banner and no wait; the row under the box names the failure until
    // the completion screen, which ends the run as a good one ends.
    EXPECT_EQ(run.count("key"), 0);
    EXPECT_EQ(passScreen(run).trimmedRow(24), "C:\\FILES\\D2: " + std::string(breakage.message));
    EXPECT_EQ(run.exitFrame().trimmedRow(8), intactRun.exitFrame().trimmedRow(8));
    EXPECT_EQ(run.exitFrame().text(15, 22, 29), "Total K-Bytes Processed was :");

    if (processors == 1) {
      firstScreenLog = withoutClock(run.screenLog);
    } else {
      EXPECT_EQ(withoutClock(run.screenLog), firstScreenLog);
    }
  }
}

class KeepGoing : public ::testing::TestWithParam<Breakage> {};

TEST_P(KeepGoing, TheDirectoryKeepsItsListingAndThePassGoesOn) {
  for (const char* more : {"", "DZ=YES\r\nCF=YES\r\n"}) {
    SCOPED_TRACE(more);
    checkKeepGoing(GetParam(), keepGoingShape(more));
  }
}

INSTANTIATE_TEST_SUITE_P(Failures, KeepGoing, ::testing::ValuesIn(breakages),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(KeepGoingRun, EndsWithTheFirstFailureAndNamesEveryFailedDirectory) {
  const ManyDirectories shape = keepGoingShape("MF=NO\r\n");
  TempDir area;
  writeManyDirectories(area, shape);
  fs::remove_all(area.at(areaFile(directoryFolder(2))));
  chmod(area.at(areaFile(listingFile(shape, 3))).c_str(), 0444);

  const LumovRun run = runOn(area, 0);
  EXPECT_EQ(run.exitStatus, 76);
  EXPECT_FALSE(area.exists(areaFile("GT/Lumov.Err")));  // MF=NO: nothing logged
  const std::string second = run.errors.substr(run.errors.find('\n') + 1);
  EXPECT_EQ(run.errors.rfind(
                "lumov: Path NOT Found !...........[Dos Error= 76] (C:\\FILES\\D2\\files.bbs", 0),
            0u)
      << run.errors;
  EXPECT_EQ(
      second.rfind("lumov: Path/File access Error !...........[Dos Error= 75] (C:\\PD\\dir3", 0),
      0u)
      << run.errors;
  // The latest failure replaces the one before on the screen.
  EXPECT_EQ(passScreen(run).trimmedRow(24),
            "C:\\FILES\\D3: Path/File access Error !...........[Dos Error= 75]");
  EXPECT_NE(area.read(areaFile(listingFile(shape, 4))), oldListing(4));
}

// A failure that is not the directory's own ends the run where it strikes,
// KG or not: here the log, whose folder is gone.
TEST(KeepGoingRun, AFailureOfTheLogStillEndsTheRun) {
  const ManyDirectories shape = keepGoingShape("EP=C:\\NOLOG\r\n");
  TempDir area;
  writeManyDirectories(area, shape);
  const LumovRun run = runOn(area, 0);
  EXPECT_EQ(run.exitStatus, 76);
  EXPECT_NE(run.errors.find("C:\\NOLOG\\Lumov.Err"), std::string::npos) << run.errors;
  EXPECT_EQ(area.read(areaFile(listingFile(shape, 2))), oldListing(2));
}

// The first read of directory 2's files.bbs fails: found by failing each read
// in turn on one processor, where the reads come in a fixed order.
TEST(KeepGoingRun, GoesPastAFilesBbsThatFailsToRead) {
#if !LUMOV_HAVE_SCHED_GETAFFINITY
  GTEST_SKIP()
      << "without a processor mask the run works ahead, and its reads come in no fixed order";
#endif
  const ManyDirectories shape = keepGoingShape();
  for (int read = 1; read <= 40; ++read) {
    TempDir area;
    writeManyDirectories(area, shape);
    LumovInvocation invocation;
    invocation.program = LUMOV_WITH_FAULTS_EXECUTABLE;
    invocation.processors = 1;
    invocation.environment["LUMOV_FAULT"] = "read " + std::to_string(read) + " EIO";
    const LumovRun run = runLumov(area, invocation);
    if (run.errors.find("(C:\\FILES\\D2\\files.bbs") == std::string::npos) continue;
    EXPECT_EQ(run.exitStatus, 57);
    EXPECT_EQ(area.read(areaFile(listingFile(shape, 2))), oldListing(2));
    EXPECT_NE(area.read(areaFile(listingFile(shape, 3))), oldListing(3));
    EXPECT_NE(area.read(areaFile("GT/Lumov.Err"))
                  .find("Device I/O Error !...........[Dos Error= 57] C:\\FILES\\D2\\files.bbs"),
              std::string::npos);
    return;
  }
  FAIL() << "no read of directory 2's files.bbs failed";
}

// A disk that is full is full for the next directory too.
TEST(KeepGoingRun, AShortageStillEndsTheRun) {
  const ManyDirectories shape = keepGoingShape();
  TempDir area;
  writeManyDirectories(area, shape);
  LumovInvocation invocation;
  invocation.program = LUMOV_WITH_FAULTS_EXECUTABLE;
  invocation.processors = 1;
  invocation.environment["LUMOV_FAULT"] = "write 1 ENOSPC thenon";
  const LumovRun run = runLumov(area, invocation);
  EXPECT_EQ(run.exitStatus, 61) << run.errors;
  for (int n = 1; n <= directories; ++n) {
    EXPECT_EQ(area.read(areaFile(listingFile(shape, n))), oldListing(n)) << "directory " << n;
  }
}

}  // namespace

}  // namespace lumov
