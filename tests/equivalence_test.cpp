// The result of a run does not depend on how many processors it may use: each
// area is run once held to one processor and once with all the test may use,
// and everything the run leaves is compared byte for byte: every file of the
// drive (listings, log), the screen log, standard output, standard error and
// the exit status. The areas have 100 directories or more, so that work done
// ahead of the directory in turn, and listings put in place behind it, reach
// far: clean, with reports, with descriptions from uploads and files checked
// against the disk, with a failure in a late directory, with few descriptors,
// and with the listings on a small file system that fills.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <regex>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "platform_features.h"
#include "support/archive_builder.h"
#include "support/file_area.h"
#include "support/lumov_run.h"
#include "support/many_directories.h"
#include "support/temp_dir.h"

namespace lumov {

namespace {

namespace fs = std::filesystem;

using Tree = std::map<std::string, std::string>;

// Where the ProDoor directory is.
enum class ListingsOn {
  drive,           // the drive's own file system
  smallFileSystem  // a tmpfs of its own (sizeKiB), in a mount namespace of the run
};

struct Scenario {
  const char* name;
  ManyDirectories shape;
  void (*arrange)(const TempDir& area, const ManyDirectories& shape);  // nullptr: none
  int statusOnOneProcessor;  // what the fixture is built to give
  ListingsOn listingsOn = ListingsOn::drive;
  int sizeKiB = 0;  // of the small file system; -1: the old listings, the largest again and 1 MiB
  std::uint64_t openFileLimit = 0;      // 0: none
  std::uint64_t addressSpaceLimit = 0;  // bytes; 0: none
  int processorsForAll = 0;             // the processors of the run on all; 0: every one
};

// What a run leaves. The clock's date and time on the screen are masked: the
// two runs need not start in the same second.
struct Outcome {
  int exitStatus = -1;
  int signal = 0;
  std::string output;
  std::string errors;
  std::string screenLog;
  Tree drive;
};

std::string withoutClock(const std::string& text) {
  static const std::regex time("[0-9]{2}:[0-9]{2}:[0-9]{2}");
  static const std::regex date("[0-9]{2}-[0-9]{2}-[0-9]{4}");
  return std::regex_replace(std::regex_replace(text, time, "hh:mm:ss"), date, "mm-dd-yyyy");
}

// Runs lumov with the ProDoor directory on a tmpfs mounted over it: its files
// are copied onto the tmpfs first, and what the tmpfs holds afterwards to
// "pd-after". exitStatus 99: the machine does not allow the mount.
LumovRun runOnSmallFileSystem(const TempDir& area, LumovInvocation invocation, int sizeKiB) {
  const char* const script =
      "cp -a \"$PD/.\" \"$BEFORE/\" || exit 98\n"
      "mount -t tmpfs -o size=\"$SIZE\"k lumov-test \"$PD\" 2>/dev/null || exit 99\n"
      "cp -a \"$BEFORE/.\" \"$PD/\" || exit 98\n"
      "\"$LUMOV\"\n"
      "status=$?\n"
      "cp -a \"$PD/.\" \"$AFTER/\" || exit 98\n"
      "exit $status\n";
  area.makeDirectory("pd-before");
  area.makeDirectory("pd-after");
  invocation.environment["BEFORE"] = area.at("pd-before");
  invocation.environment["SIZE"] = std::to_string(sizeKiB);
  return runInMountNamespace(area, invocation, script);
}

std::uintmax_t pagesOf(std::uintmax_t bytes) {
  return (bytes + 4095) / 4096;
}

int smallFileSystemKiB(const TempDir& area, const Scenario& scenario) {
  if (scenario.sizeKiB >= 0) return scenario.sizeKiB;
  std::uintmax_t pages = 0, largest = 0;
  for (const auto& file : fs::directory_iterator(area.at(areaFile("PD")))) {
    pages += pagesOf(file.file_size());
    largest = std::max(largest, pagesOf(file.file_size()));
  }
  return static_cast<int>((pages + largest) * 4 + 1024);
}

// The area made afresh in the same place, so that both runs name the same
// host paths, then run.
Outcome runOnProcessors(int processors, const TempDir& area, const Scenario& scenario) {
  area.clear();
  writeManyDirectories(area, scenario.shape);
  if (scenario.arrange != nullptr) scenario.arrange(area, scenario.shape);
  LumovInvocation invocation;
  invocation.processors = processors;
  invocation.openFileLimit = scenario.openFileLimit;
  invocation.addressSpaceLimit = scenario.addressSpaceLimit;
  LumovRun run = scenario.listingsOn == ListingsOn::smallFileSystem
                     ? runOnSmallFileSystem(area, invocation, smallFileSystemKiB(area, scenario))
                     : runLumov(area, invocation);
  Outcome outcome{run.exitStatus,
                  run.signal,
                  withoutClock(run.output),
                  run.errors,
                  withoutClock(run.screenLog),
                  treeContents(area.path())};
  // The run's own record of itself, not what it left.
  for (const char* file : {"screen.log", "stdout", "stderr"}) outcome.drive.erase(file);
  return outcome;
}

// The paths whose content differs, for a failure message of a readable size.
std::string differences(const Tree& one, const Tree& all) {
  std::ostringstream text;
  int shown = 0;
  Tree both = one;
  both.insert(all.begin(), all.end());
  for (const auto& entry : both) {
    const std::string& path = entry.first;
    auto a = one.find(path);
    auto b = all.find(path);
    if (a != one.end() && b != all.end() && a->second == b->second) continue;
    if (++shown > 12) {
      text << "  ...\n";
      break;
    }
    text << "  " << path << ": "
         << (a == one.end() ? "absent" : std::to_string(a->second.size()) + " bytes") << " on one, "
         << (b == all.end() ? "absent" : std::to_string(b->second.size()) + " bytes")
         << " on all\n";
  }
  return text.str();
}

// The first line where two texts differ, with the lines on either side.
std::string firstDifference(const std::string& one, const std::string& all) {
  std::istringstream a(one), b(all);
  std::string lineA, lineB;
  for (int number = 1;; ++number) {
    const bool moreA = static_cast<bool>(std::getline(a, lineA));
    const bool moreB = static_cast<bool>(std::getline(b, lineB));
    if (!moreA && !moreB) return "no difference";
    if (moreA != moreB || lineA != lineB) {
      return "line " + std::to_string(number) + ":\n  one: " + (moreA ? lineA : "(ended)") +
             "\n  all: " + (moreB ? lineB : "(ended)");
    }
  }
}

void PrintTo(const Scenario& scenario, std::ostream* out) {
  *out << scenario.name;
}

class Equivalence : public ::testing::TestWithParam<Scenario> {};

TEST_P(Equivalence, OneProcessorAndAllGiveTheSameBytes) {
  const Scenario& scenario = GetParam();
  const int processors = processorsAvailable();
  if (processors < 2) GTEST_SKIP() << "the test may use only one processor";
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  // A sanitized program maps far more memory than it uses.
  if (scenario.addressSpaceLimit != 0) GTEST_SKIP() << "a sanitized build under a memory limit";
  // Its checks take descriptors of their own (a pipe to probe memory): a run
  // that uses every descriptor it may have makes them fail.
  if (scenario.openFileLimit != 0) GTEST_SKIP() << "a sanitized build with a few descriptors";
#endif
#ifdef LUMOV_UNDER_EMULATOR
  // The emulator holds descriptors of its own in the process.
  if (scenario.openFileLimit != 0) GTEST_SKIP() << "a run under an emulator with few descriptors";
#endif
#if !LUMOV_HAVE_ARENA_MAX || !LUMOV_HAVE_SCHED_GETAFFINITY
  // Without them every thread maps a heap of its own, and a run held to one
  // processor still starts its workers.
  if (scenario.addressSpaceLimit != 0) GTEST_SKIP() << "a memory limit without one shared heap";
#endif

  TempDir area;
  const Outcome one = runOnProcessors(1, area, scenario);
  if (scenario.listingsOn == ListingsOn::smallFileSystem && one.exitStatus == 99)
    GTEST_SKIP() << "this machine does not allow mounting a tmpfs";
  const int many =
      scenario.processorsForAll > 0 ? std::min(scenario.processorsForAll, processors) : processors;
  const Outcome all = runOnProcessors(many, area, scenario);

  EXPECT_EQ(one.exitStatus, scenario.statusOnOneProcessor) << one.errors;
  EXPECT_EQ(one.signal, 0);
  EXPECT_EQ(all.signal, 0);
  EXPECT_EQ(one.exitStatus, all.exitStatus) << "on " << processors << " processors";
  EXPECT_EQ(one.errors, all.errors);
  EXPECT_TRUE(one.output == all.output)
      << "standard output differs at " << firstDifference(one.output, all.output);
  EXPECT_TRUE(one.screenLog == all.screenLog)
      << "the screen log differs at " << firstDifference(one.screenLog, all.screenLog);
  const std::string log = areaFile("GT/Lumov.Err");
  const std::string logOne = one.drive.count(log) ? one.drive.at(log) : "(none)";
  const std::string logAll = all.drive.count(log) ? all.drive.at(log) : "(none)";
  EXPECT_TRUE(logOne == logAll) << "the error log differs at " << firstDifference(logOne, logAll);
  EXPECT_TRUE(one.drive == all.drive) << "files that differ:\n"
                                      << differences(one.drive, all.drive);
}

// Every directory holds an upload whose archive describes it, one listed but
// missing, and one on the disk but not listed; the names on the disk are in
// small letters.
void addUploads(const TempDir& area, const ManyDirectories& shape) {
  for (int n = 1; n <= shape.count; ++n) {
    const std::string folder = areaFile(directoryFolder(n)) + "/";
    const std::string number = std::to_string(n);
    area.write(folder + number + "_1.zip", "PK");
    area.write(folder + number + "_2.zip",
               makeArchive(ArchiveFormat::zip,
                           {{"README.TXT", "read me"},
                            {"FILE_ID.DIZ",
                             "Described by its archive,\r\nin directory " + number + "\r\n"}}));
    area.write(folder + "extra" + number + ".txt", "not listed");
  }
}

void removeInputOfDirectory90(const TempDir& area, const ManyDirectories&) {
  fs::remove(area.at(areaFile(inputFile(90))));
}

void makeListingOfDirectory90ReadOnly(const TempDir& area, const ManyDirectories& shape) {
  fs::permissions(area.at(areaFile(listingFile(shape, 90))),
                  fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
}

// Old listings as large as the new ones (two pages of the tmpfs each).
void growOldListings(const TempDir& area, const ManyDirectories& shape) {
  for (int n = 1; n <= shape.count; ++n) {
    if (!hasOldListing(shape, n)) continue;
    std::string old = oldListing(n);
    while (old.size() < 6000) old += oldListing(n);
    area.write(areaFile(listingFile(shape, n)), old);
  }
}

// A line of 60 MB in the last directory: more than a worker's share of a
// memory limit that holds the run, but within what one directory in turn
// needs.
void addHugeLineToDirectory100(const TempDir& area, const ManyDirectories&) {
  const std::string input = areaFile(inputFile(100));
  area.write(input, area.read(input) + std::string(60L * 1024 * 1024, 'x') + "\r\n");
}

// A line of 6 MB in directory 4 of 6: under a limit of about 98 MiB of
// address space the directory in turn has room for it only once the workers'
// stacks are given back.
void addLongLineToDirectory4(const TempDir& area, const ManyDirectories&) {
  const std::string input = areaFile(inputFile(4));
  area.write(input, area.read(input) + std::string(6L * 1024 * 1024, 'x') + "\r\n");
}

// The table's line of directory 2 names another folder.
void moveDirectory2To(const TempDir& area, const std::string& folder) {
  const std::string table = area.read(areaFile("GT/gtdir.bbs"));
  const std::string line = "2 C:\\FILES\\D2 Files";
  const std::size_t at = table.find(line);
  area.write(areaFile("GT/gtdir.bbs"),
             table.substr(0, at) + "2 C:\\" + folder + " Files" + table.substr(at + line.size()));
}

// Directory 2 is the ProDoor directory, and its files.bbs names DIR1 with no
// description: an upload that directory 1's turn replaces. The old DIR1 is
// an archive that describes itself; the new one is a listing.
void uploadInTheProDoorDirectory(const TempDir& area, const ManyDirectories&) {
  moveDirectory2To(area, "PD");
  area.write(
      areaFile("PD/DIR1"),
      makeArchive(ArchiveFormat::zip, {{"FILE_ID.DIZ", "The old listing as an archive\r\n"}}));
  area.write(areaFile("PD/files.bbs"), "DIR1           1 01-14-90\r\n");
}

// Directory 2 is the log's directory, and its files.bbs names the log, which
// KF=NO removes and directory 1's turn writes anew.
void uploadInTheLogsDirectory(const TempDir& area, const ManyDirectories&) {
  moveDirectory2To(area, "GT");
  area.write(areaFile("GT/Lumov.Err"), "an earlier run's line\r\n");
  area.write(areaFile("GT/files.bbs"), "LUMOV.ERR      1 01-14-90\r\n");
}

// Directory 2's files.bbs is another name of the error log, to which
// directory 1 appends.
void inputOfDirectory2IsTheLog(const TempDir& area, const ManyDirectories&) {
  area.write(areaFile("GT/Lumov.Err"), "an earlier run's line\r\n");
  fs::remove(area.at(areaFile(inputFile(2))));
  fs::create_hard_link(area.at(areaFile("GT/Lumov.Err")), area.at(areaFile(inputFile(2))));
}

// The last two directories large, and old listings as large as the new ones
// (those of a run before): the small file system holds them, one more copy of
// the largest and 1 MiB, less than the second largest.
void largeLastDirectories(const TempDir& area, const ManyDirectories& shape) {
  for (int n = shape.count - 1; n <= shape.count; ++n) {
    ManyDirectories large = shape;
    large.entries = n == shape.count ? 32000 : 30000;
    area.write(areaFile(inputFile(n)), entriesOf(large, n));
  }
  EXPECT_EQ(runLumov(area, LumovInvocation{}).exitStatus, 0);
  fs::remove(area.at(areaFile("GT/Lumov.Err")));
}

ManyDirectories shapeOf(int count, int entries, int reportEvery, const std::string& settings,
                        int oldListingEvery) {
  ManyDirectories shape;
  shape.count = count;
  shape.entries = entries;
  shape.reportEvery = reportEvery;
  shape.settings = settings;
  shape.oldListingEvery = oldListingEvery;
  return shape;
}

// The listings of 80 entries take two pages of a tmpfs each: 61 when the small
// file system has room for about 30, and 0 when the old listings fill it but
// for room for one new listing at a time.
const Scenario scenarios[] = {
    {"Clean", shapeOf(100, 4, 0, "", 1), nullptr, 0},
    {"WithReports", shapeOf(100, 6, 2, "", 3), nullptr, 0},
    {"UploadDescriptionsAndCheckFiles", shapeOf(100, 4, 2, "DZ=YES\r\nCF=YES\r\n", 2), addUploads,
     0},
    {"InputOfDirectory90Missing", shapeOf(100, 4, 3, "", 1), removeInputOfDirectory90, 53},
    {"ListingOfDirectory90ReadOnly", shapeOf(100, 4, 3, "", 1), makeListingOfDirectory90ReadOnly,
     75},
    {"KeepGoingPastAMissingInput", shapeOf(100, 4, 3, "KG=YES\r\n", 1), removeInputOfDirectory90,
     53},
    {"KeepGoingPastAReadOnlyListing", shapeOf(100, 4, 3, "KG=YES\r\n", 1),
     makeListingOfDirectory90ReadOnly, 75},
    {"FewDescriptors", shapeOf(200, 4, 3, "", 2), nullptr, 0, ListingsOn::drive, 0, 20},
    {"LittleMemoryAndAHugeLine", shapeOf(100, 4, 3, "", 2), addHugeLineToDirectory100, 0,
     ListingsOn::drive, 0, 0, 320UL * 1024 * 1024},
    {"MemoryForALongLineOnlyWithoutWorkers", shapeOf(6, 4, 3, "", 1), addLongLineToDirectory4, 0,
     ListingsOn::drive, 0, 0, 100000UL * 1024},
    {"DescriptorsForOneDirectoryAtATime", shapeOf(40, 4, 2, "", 1), nullptr, 67, ListingsOn::drive,
     0, 6},
    {"UploadInTheProDoorDirectory", shapeOf(3, 3000, 0, "DZ=YES\r\n", 1),
     uploadInTheProDoorDirectory, 0},
    {"UploadInTheLogsDirectory", shapeOf(3, 3000, 2, "DZ=YES\r\nKF=NO\r\n", 1),
     uploadInTheLogsDirectory, 0},
    {"InputOfDirectory2IsTheLog", shapeOf(3, 3000, 2, "", 1), inputOfDirectory2IsTheLog, 0},
    {"SmallFileSystemThatFills", shapeOf(100, 80, 7, "", 0), nullptr, 61,
     ListingsOn::smallFileSystem, 240},
    {"SmallFileSystemWithRoomForOneListing", shapeOf(100, 80, 7, "", 1), growOldListings, 0,
     ListingsOn::smallFileSystem, 100 * 8 + 12},
    {"NearlyFullFileSystemAtTheLastDirectory", shapeOf(12, 40, 7, "", 1), largeLastDirectories, 0,
     ListingsOn::smallFileSystem, -1, 0, 0, 2},
};

INSTANTIATE_TEST_SUITE_P(ManyDirectories, Equivalence, ::testing::ValuesIn(scenarios),
                         [](const ::testing::TestParamInfo<Scenario>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace

}  // namespace lumov
