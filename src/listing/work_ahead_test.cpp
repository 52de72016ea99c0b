#include "listing/work_ahead.h"

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/disk.h"
#include "foundation/files.h"
#include "foundation/old_listings.h"
#include "foundation/run_time_error.h"
#include "platform/native_host.h"
#include "support/temp_dir.h"
#include "support/test_host.h"

namespace lumov {

namespace {

// Every entry of 1 K-byte; every tenth has no description.
std::string entries(int count) {
  std::string text;
  for (int i = 1; i <= count; ++i) {
    const std::string name = "F" + std::to_string(i) + ".ZIP";
    text += name + std::string(15 - name.size(), ' ') + "1 01-14-90";
    if (i % 10 != 0) text += " Described";
    text += "\r\n";
  }
  return text;
}

// What a conversion gave, its parts joined.
struct Given {
  std::size_t entries = 0;
  std::size_t reports = 0;
  std::string texts;
};

void add(Given& given, const ConvertedPart& part) {
  given.entries += part.sizes.size();
  given.reports += part.reports.size();
  given.texts += part.texts;
}

// Closes no old listing, but counts them, and those let go of on the
// program's thread.
struct LetGoCountingDisk : NativeDisk {
  std::atomic<int> oldListingsLetGo{0};
  std::atomic<int> letGoOnTheProgramsThread{0};
  std::thread::id programsThread = std::this_thread::get_id();
  void letGo(int) noexcept override {
    if (std::this_thread::get_id() == programsThread) ++letGoOnTheProgramsThread;
    ++oldListingsLetGo;
  }
};

// Records the inputs the workers open, in the order they open them.
struct OpeningOrderDisk : NativeDisk {
  std::mutex lock;
  std::vector<std::string> openedByWorkers;
  std::thread::id programsThread = std::this_thread::get_id();
  OpenedFile open(const std::string& name, DiskAccess access) override {
    if (access == DiskAccess::readRegular && std::this_thread::get_id() != programsThread) {
      const std::lock_guard<std::mutex> guard(lock);
      openedByWorkers.push_back(name);
    }
    return NativeDisk::open(name, access);
  }
  std::size_t opened() {
    const std::lock_guard<std::mutex> guard(lock);
    return openedByWorkers.size();
  }
};

class WorkAheadTest : public testing::Test {
 protected:
  void SetUp() override {
    host.spareThreads = 3;
    host.environment["LUMOV_DRIVE_C"] = dir.path();
    dir.makeDirectory("PD");
  }
  void TearDown() override { waitUntilIdle(); }

  static void waitUntilIdle() {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!workersIdle() && std::chrono::steady_clock::now() < end) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(workersIdle());
  }

  // Directory n at C:\FILES\Dn, its listing C:\PD\dirn.
  std::unique_ptr<DirectoryConversion> conversion(int n, bool ahead) {
    auto c = std::make_unique<DirectoryConversion>();
    const std::string directory = "C:\\FILES\\D" + std::to_string(n);
    c->inputFile = directory + "\\files.bbs";
    c->listingName = "C:\\PD\\dir" + std::to_string(n);
    c->directory = directory;
    c->reportPrefix = "NO Description Found For:  " + directory + "\\";
    c->noDescriptionText = "none";
    c->logging = true;
    c->ahead = ahead;
    c->ticket = takeTicket();
    return c;
  }

  int filesWrittenAside() const {
    int count = 0;
    for (const auto& item : std::filesystem::directory_iterator(dir.at("PD"))) {
      if (item.path().filename().string().rfind(".lumov-", 0) == 0) ++count;
    }
    return count;
  }

  TempDir dir;
  TestHost& host = useTestHost();
};

// A worker gives the parts the program would have converted itself, in
// order, and its listing is the same.
TEST_F(WorkAheadTest, AWorkerGivesThePartsTheProgramWouldConvert) {
  dir.write("FILES/D1/files.bbs", entries(5000));
  dir.write("FILES/D2/files.bbs", entries(5000));
  ASSERT_GT(workersAtHand(), 0);

  Given here;
  std::unique_ptr<DirectoryConversion> inTurn = conversion(1, false);
  ConvertedPart part;
  while (!inTurn->ended) {
    part.clear();
    convertPart(*inTurn, part);
    add(here, part);
  }
  closeFile(inTurn->input);
  putInPlace(inTurn->listing).letGo();

  std::shared_ptr<WorkAhead> work = startWorkAhead(conversion(2, true));
  Given ahead;
  int parts = 0;
  while (takePart(*work, part)) {
    add(ahead, part);
    ++parts;
  }
  EXPECT_EQ(failureOf(*work), nullptr);
  EXPECT_GE(parts, 3);
  ASSERT_TRUE(conversionOf(*work).ended);
  EXPECT_TRUE(isConverted(conversionOf(*work).ticket));
  closeFile(conversionOf(*work).input);
  putInPlace(conversionOf(*work).listing).letGo();
  abandonWork(std::move(work));

  syncPlacedListings();

  EXPECT_EQ(ahead.entries, 5000u);
  EXPECT_EQ(ahead.reports, here.reports);
  EXPECT_EQ(ahead.texts, here.texts);
  EXPECT_EQ(dir.read("PD/dir2"), dir.read("PD/dir1"));
}

// With no worker at hand the program converts the work itself, part by part.
TEST_F(WorkAheadTest, WithoutWorkersTheProgramConvertsTheWorkItself) {
  endWorkers();
  host.spareThreads = 0;
  ASSERT_EQ(workersAtHand(), 0);
  dir.write("FILES/D1/files.bbs", entries(3000));
  std::shared_ptr<WorkAhead> work = startWorkAhead(conversion(1, true));
  Given given;
  ConvertedPart part;
  while (takePart(*work, part)) add(given, part);
  EXPECT_EQ(failureOf(*work), nullptr);
  EXPECT_EQ(given.entries, 3000u);
  EXPECT_EQ(given.reports, 300u);
  stopWorkAndWait(std::move(work));
  EXPECT_EQ(filesWrittenAside(), 0);
}

// A failure ahead is kept for the program, after the parts before it, and
// never raised; a named pipe is never waited for.
TEST_F(WorkAheadTest, AFailureAheadIsKeptNotRaised) {
  dir.makeDirectory("FILES/D1");  // without a files.bbs
  const struct {
    int directory;
    int number;
  } cases[] = {
      {1, 53},
#ifndef _WIN32  // Windows has no named pipes in its folders
      {2, 75},
#endif
  };
#ifndef _WIN32
  dir.makeDirectory("FILES/D2");
  ASSERT_EQ(mkfifo(dir.at("FILES/D2/files.bbs").c_str(), 0644), 0);
#endif
  for (const auto& c : cases) {
    std::shared_ptr<WorkAhead> work = startWorkAhead(conversion(c.directory, true));
    ConvertedPart part;
    EXPECT_FALSE(takePart(*work, part)) << c.directory;
    ASSERT_NE(failureOf(*work), nullptr) << c.directory;
    try {
      std::rethrow_exception(failureOf(*work));
    } catch (const RunTimeError& error) {
      EXPECT_EQ(error.number, c.number) << c.directory;
    }
    stopWorkAndWait(std::move(work));
  }
  EXPECT_EQ(filesWrittenAside(), 0);
}

// A worker busy with one directory takes the next in the order the works
// were started, not the last one started.
TEST_F(WorkAheadTest, WorkersTakeWorkInTheOrderItWasStarted) {
  // Never destroyed: a worker may close a file through it after the test.
  static OpeningOrderDisk& recording = *new OpeningOrderDisk;
  recording.openedByWorkers.clear();
  recording.programsThread = std::this_thread::get_id();
  setDisk(recording);
  endWorkers();
  host.spareThreads = 1;
  ASSERT_EQ(workersAtHand(), 1);
  dir.write("FILES/D1/files.bbs", entries(40000));  // more parts than are kept ahead
  for (int n = 2; n <= 4; ++n) dir.write("FILES/D" + std::to_string(n) + "/files.bbs", entries(1));
  std::vector<std::shared_ptr<WorkAhead>> works;
  for (int n = 1; n <= 4; ++n) works.push_back(startWorkAhead(conversion(n, true)));

  ConvertedPart part;
  while (takePart(*works[0], part)) part.clear();
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (recording.opened() < 4 && std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  for (std::shared_ptr<WorkAhead>& work : works) stopWorkAndWait(std::move(work));
  EXPECT_EQ(recording.openedByWorkers,
            (std::vector<std::string>{"C:\\FILES\\D1\\files.bbs", "C:\\FILES\\D2\\files.bbs",
                                      "C:\\FILES\\D3\\files.bbs", "C:\\FILES\\D4\\files.bbs"}));
  endWorkers();
  useTestHost();
}

// Dropped work has closed its files and removed its listing written aside
// when stopWorkAndWait returns; abandoned work is let go of by its worker soon after.
TEST_F(WorkAheadTest, WorkGivenUpLeavesNothingBehind) {
  dir.write("FILES/D1/files.bbs", entries(40000));
  dir.write("FILES/D2/files.bbs", entries(40000));
  const int notLetGoBefore = worksNotLetGo();
  std::shared_ptr<WorkAhead> dropped = startWorkAhead(conversion(1, true));
  std::shared_ptr<WorkAhead> abandoned = startWorkAhead(conversion(2, true));
  EXPECT_EQ(worksNotLetGo(), notLetGoBefore + 2);
  ConvertedPart part;
  ASSERT_TRUE(takePart(*dropped, part));
  ASSERT_TRUE(takePart(*abandoned, part));
  stopWorkAndWait(std::move(dropped));
  abandonWork(std::move(abandoned));
  waitUntilIdle();
  EXPECT_EQ(filesWrittenAside(), 0);
  EXPECT_EQ(worksNotLetGo(), notLetGoBefore);
  EXPECT_FALSE(dir.exists("PD/dir1"));
  EXPECT_FALSE(dir.exists("PD/dir2"));
}

// The old listings that wait are let go of by a worker woken for them, not
// by the program: freeing them costs the program nothing.
TEST_F(WorkAheadTest, AWokenWorkerLetsGoOfTheOldListingsThatWait) {
  // Never destroyed: a worker may close a file through it after the test.
  static LetGoCountingDisk& counting = *new LetGoCountingDisk;
  counting.oldListingsLetGo = 0;
  counting.letGoOnTheProgramsThread = 0;
  setDisk(counting);
  ASSERT_GT(workersAtHand(), 0);
  for (int n = 1; n <= 3; ++n) ASSERT_TRUE(letGoOfLater(OldListing(counting, n), 3));
  wakeAWorkerToLetGo();
  waitUntilIdle();
  EXPECT_EQ(counting.oldListingsLetGo.load(), 3);
  EXPECT_EQ(counting.letGoOnTheProgramsThread.load(), 0);
}

// Old listings handed to the workers are let go of, and those still waiting
// when the workers end are let go of by the program; ended workers are
// joined, and started again when next wanted.
TEST_F(WorkAheadTest, EndedWorkersLeaveNoOldListingAndStartAgain) {
  // Never destroyed: a worker may close a file through it after the test.
  static LetGoCountingDisk& counting = *new LetGoCountingDisk;
  counting.oldListingsLetGo = 0;
  setDisk(counting);
  ASSERT_GT(workersAtHand(), 0);
  for (int n = 1; n <= 3; ++n) ASSERT_TRUE(letGoOfLater(OldListing(counting, n), 3));
  wakeAWorkerToLetGo();
  endWorkers();
  EXPECT_EQ(counting.oldListingsLetGo.load(), 3);
  EXPECT_FALSE(oldListingsWait());
  EXPECT_TRUE(workersIdle());

  ASSERT_GT(workersAtHand(), 0);
  dir.write("FILES/D1/files.bbs", entries(3000));
  std::shared_ptr<WorkAhead> work = startWorkAhead(conversion(1, true));
  Given given;
  ConvertedPart part;
  while (takePart(*work, part)) add(given, part);
  EXPECT_EQ(given.entries, 3000u);
  stopWorkAndWait(std::move(work));
}

}  // namespace

}  // namespace lumov
