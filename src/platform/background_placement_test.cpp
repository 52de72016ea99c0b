#include "platform/background_placement.h"

#include <dirent.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/system_calls.h"
#include "support/temp_dir.h"

namespace lumov {

namespace {

using Names = std::vector<std::string>;

// Where each open descriptor of this process leads.
Names openDescriptors() {
  Names links;
  DIR* directory = opendir("/proc/self/fd");
  if (directory == nullptr) return links;
  const int own = dirfd(directory);
  while (dirent* entry = readdir(directory)) {
    if (entry->d_name[0] == '.' || std::stoi(entry->d_name) == own) continue;
    char link[4096];
    const std::string path = std::string("/proc/self/fd/") + entry->d_name;
    const ssize_t size = readlink(path.c_str(), link, sizeof link);
    if (size > 0) links.emplace_back(link, static_cast<std::size_t>(size));
  }
  closedir(directory);
  std::sort(links.begin(), links.end());
  return links;
}

// A descriptor leads to the file, renamed over or not.
bool holds(const Names& links, const std::string& path) {
  for (const std::string& link : {path, path + " (deleted)"}) {
    if (std::find(links.begin(), links.end(), link) != links.end()) return true;
  }
  return false;
}

// The threads take their time: waits until it holds, at most ten seconds.
template <class Condition>
bool eventually(Condition holdsNow) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!holdsNow()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// Long enough for a thread that would wrongly go on to have done so.
void letThreadsRun() {
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

struct BackgroundPlacementTest : testing::Test {
  TempDir dir;
  HostFaults faults;
  Names descriptorsBefore = openDescriptors();

  void TearDown() override { installHostFaults(nullptr); }

  // dirN replaced by "new N", written aside in its directory; "old N" there
  // before unless it is to be new.
  PlacementJob jobFor(int n, bool oldListing = true) {
    const std::string name = "dir" + std::to_string(n);
    if (oldListing) dir.write(name, "old " + std::to_string(n));
    PlacementJob work;
    work.temporary = dir.at(".lumov-XXXXXX");
    work.descriptor = hostCreateTemporary(work.temporary);
    EXPECT_GE(work.descriptor, 0);
    const std::string content = "new " + std::to_string(n);
    EXPECT_TRUE(hostWrite(work.descriptor, content.data(), static_cast<long>(content.size())));
    work.mode = 0644;
    work.target = dir.at(name);
    return work;
  }

  std::string listing(int n) { return dir.read("dir" + std::to_string(n)); }

  Names entries() {
    Names names;
    DIR* directory = opendir(dir.path().c_str());
    while (dirent* entry = readdir(directory)) {
      if (entry->d_name[0] != '.' || std::string(entry->d_name).size() > 2)
        names.emplace_back(entry->d_name);
    }
    closedir(directory);
    std::sort(names.begin(), names.end());
    return names;
  }

  long callsOf(HostOperation operation) {
    return std::atomic_ref<long>(faults.calls[static_cast<int>(operation)]).load();
  }
};

// The names renamed into a directory watched by inotify, in the order renamed.
Names renamedInto(int watch) {
  Names names;
  alignas(inotify_event) char buffer[4096];
  for (;;) {
    const ssize_t size = read(watch, buffer, sizeof buffer);
    if (size <= 0) break;
    for (ssize_t at = 0; at < size;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      if ((event->mask & IN_MOVED_TO) != 0) names.emplace_back(event->name);
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
  }
  return names;
}

// The first job's fsync keeps being interrupted while the others are made
// durable and released: none is renamed before it, and all go in the order
// they came.
TEST_F(BackgroundPlacementTest, RenamesKeepTheOrderTheJobsCameIn) {
  const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  ASSERT_GE(inotify_add_watch(watch, dir.path().c_str(), IN_MOVED_TO), 0);
  std::vector<PlacementJob> jobs;
  for (int n = 1; n <= 4; ++n) jobs.push_back(jobFor(n));
  faults = HostFaults{HostOperation::sync, 1, EINTR, true, false, jobs[0].descriptor};
  installHostFaults(&faults);

  std::vector<long> tickets;
  for (PlacementJob& work : jobs) tickets.push_back(queuePlacement(work));
  releasePlacement(tickets.back());
  // The old listings are held once their replacements are durable.
  ASSERT_TRUE(eventually([&] {
    const Names links = openDescriptors();
    return holds(links, dir.at("dir2")) && holds(links, dir.at("dir3")) &&
           holds(links, dir.at("dir4"));
  }));
  EXPECT_FALSE(holds(openDescriptors(), dir.at("dir1")));
  letThreadsRun();
  EXPECT_GT(callsOf(HostOperation::sync), 3);
  for (int n = 1; n <= 4; ++n) EXPECT_EQ(listing(n), "old " + std::to_string(n)) << n;
  EXPECT_EQ(renamedInto(watch), Names{});

  installHostFaults(nullptr);
  for (long ticket : tickets) EXPECT_EQ(awaitPlacement(ticket), 0);
  for (int n = 1; n <= 4; ++n) EXPECT_EQ(listing(n), "new " + std::to_string(n)) << n;
  EXPECT_EQ(renamedInto(watch), (Names{"dir1", "dir2", "dir3", "dir4"}));
  close(watch);
}

// The second of four jobs fails: the first is in place, it and the ones after
// it keep their old listings, the later ones give its failure, and nothing is
// left beside the listings.
TEST_F(BackgroundPlacementTest, AFailureInTheMiddleStopsTheJobsAfterIt) {
  struct Case {
    const char* label;
    HostOperation operation;
    int error;
    bool ofTheSecondFile;  // else the second call fails
    int number;
  };
  const Case cases[] = {
      {"fsync", HostOperation::sync, EIO, true, 57},
      {"fsync, disk full", HostOperation::sync, ENOSPC, true, 61},
      {"permission bits", HostOperation::changeMode, EIO, true, 57},
      {"close", HostOperation::close, EIO, true, 57},
      {"rename", HostOperation::rename, EACCES, false, 75},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    std::vector<PlacementJob> jobs;
    for (int n = 1; n <= 4; ++n) jobs.push_back(jobFor(n));
    faults = c.ofTheSecondFile
                 ? HostFaults{c.operation, 1, c.error, true, false, jobs[1].descriptor}
                 : HostFaults{c.operation, 2, c.error};
    installHostFaults(&faults);
    std::vector<long> tickets;
    for (PlacementJob& work : jobs) tickets.push_back(queuePlacement(work));

    EXPECT_EQ(awaitPlacement(tickets[0]), 0);
    EXPECT_EQ(awaitPlacement(tickets[1]), c.number);
    EXPECT_EQ(awaitPlacement(tickets[2]), c.number);
    dropPlacement(tickets[3]);
    installHostFaults(nullptr);

    EXPECT_EQ(listing(1), "new 1");
    for (int n = 2; n <= 4; ++n) EXPECT_EQ(listing(n), "old " + std::to_string(n)) << n;
    EXPECT_EQ(entries(), (Names{"dir1", "dir2", "dir3", "dir4"}));
    // An old listing is let go just after its rename.
    EXPECT_TRUE(eventually([&] { return openDescriptors() == descriptorsBefore; }));
  }
  // And the jobs after those go ahead again.
  PlacementJob work = jobFor(5);
  EXPECT_EQ(awaitPlacement(queuePlacement(work)), 0);
  EXPECT_EQ(listing(5), "new 5");
}

// Nothing is renamed before it is released, though it is made durable and its
// old listing held meanwhile; released, the old listing is replaced and let go,
// and a new one simply appears. No descriptor is left open.
TEST_F(BackgroundPlacementTest, ReleasedJobsReplaceTheirTargetsAndLetTheOldFilesGo) {
  PlacementJob replacing = jobFor(1);
  PlacementJob fresh = jobFor(2, false);
  PlacementJob unreleased = jobFor(3);
  const long first = queuePlacement(replacing);
  const long second = queuePlacement(fresh);
  const long third = queuePlacement(unreleased);
  ASSERT_TRUE(eventually([&] {
    const Names links = openDescriptors();
    return holds(links, dir.at("dir1")) && holds(links, dir.at("dir3"));
  }));
  letThreadsRun();
  EXPECT_EQ(listing(1), "old 1");
  EXPECT_FALSE(dir.exists("dir2"));

  releasePlacement(second);
  ASSERT_TRUE(eventually([&] { return dir.exists("dir2"); }));
  EXPECT_EQ(listing(1), "new 1");
  EXPECT_EQ(listing(2), "new 2");
  EXPECT_EQ(awaitPlacement(first), 0);
  EXPECT_EQ(awaitPlacement(second), 0);
  letThreadsRun();
  EXPECT_EQ(listing(3), "old 3");
  dropPlacement(third);

  EXPECT_EQ(listing(3), "old 3");
  EXPECT_EQ(entries(), (Names{"dir1", "dir2", "dir3"}));
  // An old listing is let go just after its rename.
    EXPECT_TRUE(eventually([&] { return openDescriptors() == descriptorsBefore; }));
}

}  // namespace

}  // namespace lumov
