// What happens to a run from outside: a signal while a listing is written, a
// file-size limit, a listing of another user, a link, a screen log nobody reads.
// The old listing always survives, and nothing is left beside it.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "support/file_area.h"
#include "support/lumov_run.h"
#include "support/temp_dir.h"

namespace lumov {

namespace {

namespace fs = std::filesystem;

const std::string oldListing = "the listing of an earlier run\r\n";

// A files.bbs that takes a while to convert.
std::string manyEntries(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) {
    text += "BIGFILE.ZIP    12 01-14-90 An entry of a large file area, one of very many\r\n";
  }
  return text;
}

bool hasTemporaryFile(const std::string& directory) {
  for (const auto& entry : fs::directory_iterator(directory)) {
    if (entry.path().filename().string().rfind(".lumov-", 0) == 0) return true;
  }
  return false;
}

struct Child {
  pid_t pid = -1;
};

struct Limits {
  rlim_t fileSize = 0;    // 0: none
  uid_t user = 0;         // 0: as the test runs
  std::string screenLog;  // LUMOV_SCREEN_LOG, when not empty
};

// Starts lumov on the area with no terminal.
Child startLumov(const TempDir& area, const Limits& limits = {}) {
  const std::string drive = area.at(driveFolder);
  const std::string program =
      limits.user != 0 ? copyForEveryone(LUMOV_EXECUTABLE) : std::string(LUMOV_EXECUTABLE);
  pid_t pid = fork();
  if (pid == 0) {
    int devNull = open("/dev/null", O_RDWR);
    dup2(devNull, STDIN_FILENO);
    dup2(devNull, STDOUT_FILENO);
    dup2(devNull, STDERR_FILENO);
    if (limits.fileSize > 0) {
      rlimit limit{limits.fileSize, limits.fileSize};
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    if (limits.user != 0 && (setgid(limits.user) != 0 || setuid(limits.user) != 0)) _exit(126);
    signal(SIGTERM, SIG_DFL);
    const std::string driveVariable = "LUMOV_DRIVE_C=" + drive;
    const std::string logVariable = "LUMOV_SCREEN_LOG=" + limits.screenLog;
    char* const arguments[] = {const_cast<char*>(program.c_str()), nullptr};
    char* const environment[] = {
        const_cast<char*>("GTPATH=C:\\GT"), const_cast<char*>(driveVariable.c_str()),
        limits.screenLog.empty() ? nullptr : const_cast<char*>(logVariable.c_str()), nullptr};
    execve(program.c_str(), arguments, environment);
    _exit(127);
  }
  return Child{pid};
}

int waitFor(const Child& child) {
  int status = 0;
  waitpid(child.pid, &status, 0);
  return status;
}

class ListingSafety : public ::testing::Test {
 protected:
  void SetUp() override {
    writeStandardArea(area);
    area.write(areaFile("files/one/files.bbs"), manyEntries(400000));
    area.write(areaFile("PD/dir1"), oldListing);
  }
  std::string proDoor() const { return area.at(areaFile("PD")); }
  TempDir area;
};

// The directory's files.bbs is a pipe that the test holds open, so the run is
// still reading it, its listing begun beside the old one, when the signal comes.
TEST_F(ListingSafety, SignalLeavesTheOldListingAndNoTemporaryFile) {
  const std::string input = area.at(areaFile("files/one/files.bbs"));
  std::filesystem::remove(input);
  ASSERT_EQ(mkfifo(input.c_str(), 0644), 0);
  const int writeEnd = open(input.c_str(), O_RDWR | O_CLOEXEC);  // never waits for a reader
  ASSERT_GE(writeEnd, 0);
  const std::string entries = manyEntries(100);
  ASSERT_EQ(write(writeEnd, entries.data(), entries.size()), static_cast<ssize_t>(entries.size()));
  Child child = startLumov(area);
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!hasTemporaryFile(proDoor()) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  EXPECT_TRUE(hasTemporaryFile(proDoor())) << "the listing was never being written";
  kill(child.pid, SIGTERM);
  int status = waitFor(child);
  close(writeEnd);

  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGTERM);
  EXPECT_EQ(area.read(areaFile("PD/dir1")), oldListing);
  EXPECT_FALSE(hasTemporaryFile(proDoor()));
}

TEST_F(ListingSafety, FileSizeLimitIsReportedAsAFullDisk) {
  Child child = startLumov(area, Limits{1 << 20, 0, ""});
  int status = waitFor(child);

  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 61);
  EXPECT_EQ(area.read(areaFile("PD/dir1")), oldListing);
  EXPECT_FALSE(hasTemporaryFile(proDoor()));
  EXPECT_NE(area.read(areaFile("GT/Lumov.Err")).find("Disk is FULL !...........[Dos Error= 61]"),
            std::string::npos);
}

// Another user's listing that this user may not write is not replaced behind
// its owner's back: the run fails as writing it in place would.
TEST_F(ListingSafety, ListingOfAnotherUserIsNotReplaced) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run lumov as another user";
  const uid_t nobody = 65534;
  for (const auto& entry : fs::recursive_directory_iterator(area.path())) {
    fs::permissions(entry.path(), fs::perms::all);
  }
  fs::permissions(area.path(), fs::perms::all);
  area.write(areaFile("files/one/files.bbs"), "DEMO.ZIP      10 01-14-90 A demo program\r\n");
  fs::permissions(area.at(areaFile("PD/dir1")), fs::perms::owner_read | fs::perms::owner_write |
                                                    fs::perms::group_read | fs::perms::others_read);
  area.write(areaFile("GT/Lumov.Err"), "");
  fs::permissions(area.at(areaFile("GT/Lumov.Err")), fs::perms::all);

  int status = waitFor(startLumov(area, Limits{0, nobody, ""}));

  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 75);
  EXPECT_EQ(area.read(areaFile("PD/dir1")), oldListing);
  EXPECT_EQ(fs::status(area.at(areaFile("PD/dir1"))).permissions() & fs::perms::others_write,
            fs::perms::none);
  EXPECT_FALSE(hasTemporaryFile(proDoor()));
}

// A listing that is a link is written where it leads; the link stays.
TEST_F(ListingSafety, LinkedListingIsWrittenThroughTheLink) {
  area.write(areaFile("files/one/files.bbs"), "DEMO.ZIP      10 01-14-90 A demo program\r\n");
  area.write("elsewhere/listing1", oldListing);
  fs::remove(area.at(areaFile("PD/dir1")));
  fs::create_symlink(area.at("elsewhere/listing1"), area.at(areaFile("PD/dir1")));

  int status = waitFor(startLumov(area));

  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(fs::is_symlink(area.at(areaFile("PD/dir1"))));
  EXPECT_EQ(area.read("elsewhere/listing1"), "DEMO.ZIP        10240  01-14-90  A demo program\r\n");
  EXPECT_FALSE(hasTemporaryFile(proDoor()));
}

// The screen log is for tests and bug reports: a reader that goes away early
// must not end the run.
TEST_F(ListingSafety, ScreenLogWithoutReaderIsIgnored) {
  area.write(areaFile("files/one/files.bbs"), "DEMO.ZIP      10 01-14-90 A demo program\r\n");
  const std::string fifo = area.at("screen.fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::thread reader([&] {
    int descriptor = open(fifo.c_str(), O_RDONLY);
    char first[100];
    [[maybe_unused]] ssize_t got = read(descriptor, first, sizeof first);
    close(descriptor);
  });

  int status = waitFor(startLumov(area, Limits{0, 0, fifo}));
  reader.join();

  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(area.read(areaFile("PD/dir1")), "DEMO.ZIP        10240  01-14-90  A demo program\r\n");
}

// Many directories, the finished listings put in place while later ones are
// written: a signal at any moment leaves each listing old or complete, and
// nothing beside them.
TEST(ListingSafetyOfManyDirectories, SignalLeavesEachListingOldOrComplete) {
  const int count = 60;
  auto writeArea = [&](const TempDir& area) {
    writeStandardArea(area);
    std::string table;
    for (int n = 1; n <= count; ++n) {
      table += std::to_string(n) + " C:\\FILES\\D" + std::to_string(n) + " Files\r\n";
      area.write(areaFile("FILES/D" + std::to_string(n) + "/files.bbs"), manyEntries(4000));
      area.write(areaFile("PD/dir" + std::to_string(n)), oldListing);
    }
    area.write(areaFile("GT/gtdir.bbs"), table);
    area.write(areaFile("GT/lv.cnf"), "ND=" + std::to_string(count) + "\r\nPD=C:\\PD\r\n");
  };
  TempDir finished;
  writeArea(finished);
  ASSERT_EQ(WEXITSTATUS(waitFor(startLumov(finished))), 0);
  const std::string complete = finished.read(areaFile("PD/dir1"));

  for (int delay : {20, 60, 120}) {
    TempDir area;
    writeArea(area);
    Child child = startLumov(area);
    std::this_thread::sleep_for(std::chrono::milliseconds(delay));
    kill(child.pid, SIGTERM);
    waitFor(child);
    const std::string proDoor = area.at(areaFile("PD"));
    for (int n = 1; n <= count; ++n) {
      const std::string listing = area.read(areaFile("PD/dir" + std::to_string(n)));
      EXPECT_TRUE(listing == oldListing || listing == complete) << "dir" << n << " at " << delay;
    }
    EXPECT_FALSE(hasTemporaryFile(proDoor)) << delay;
  }
}

}  // namespace

}  // namespace lumov
