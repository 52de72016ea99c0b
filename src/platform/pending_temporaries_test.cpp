#include "platform/pending_temporaries.h"

#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <climits>
#include <cstdio>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/native_host.h"
#include "support/temp_dir.h"

namespace lumov {

namespace {

// Remembered paths are process-wide: each test forgets what it remembered.
struct PendingTemporariesTest : testing::Test {
  TempDir dir;
  std::vector<std::string> remembered;

  void TearDown() override {
    for (const std::string& path : remembered) forgetTemporary(path);
  }
  bool remember(const std::string& path) {
    if (!rememberTemporary(path)) return false;
    remembered.push_back(path);
    return true;
  }
};

// The removal lets no file be created after it, for the rest of the process,
// as a run ends with it: a test of it removes in a child process of its own,
// whose failed checks fail the test, so that the tests after it can still
// create files written aside. (Windows has no fork: there the body runs in
// the test's own process, and the tests of a binary pass one by one, as ctest
// runs them.)
void inAChild(const std::function<void()>& body) {
#ifdef _WIN32
  body();
  return;
#else
  std::fflush(stdout);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    body();
    std::fflush(stdout);
    _exit(testing::Test::HasFailure() ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child's checks failed";
#endif
}

TEST_F(PendingTemporariesTest, RoomForTheFilesWrittenAsideAtOnceAndNoMore) {
  char program[] = "lumov";
  char* argv[] = {program, nullptr};
  ASSERT_EQ(NativeHost(1, argv).roomForFilesWrittenAside(), temporaryRoom());
  for (int i = 0; i < temporaryRoom(); ++i) {
    EXPECT_TRUE(remember(dir.at("aside" + std::to_string(i)))) << i;
  }
  EXPECT_FALSE(remember(dir.at("one too many")));
  forgetTemporary(remembered[3]);
  EXPECT_TRUE(remember(dir.at("in the room made")));
  EXPECT_FALSE(remember(dir.at("one too many")));
}

TEST_F(PendingTemporariesTest, APathThatCannotBeKeptIsRefused) {
  EXPECT_FALSE(remember(dir.at(std::string(temporaryPathRoom(), 'x'))));
  EXPECT_FALSE(remember(dir.at(std::string("nul\0inside", 10))));
}

TEST_F(PendingTemporariesTest, TheFilesStillRememberedAreRemoved) {
  for (const char* name : {"kept", "forgotten", "remembered"}) dir.write(name, "x");
  inAChild([&] {
    ASSERT_TRUE(remember(dir.at("remembered")));
    ASSERT_TRUE(remember(dir.at("forgotten")));
    forgetTemporary(dir.at("forgotten"));
    forgetTemporary(dir.at("never remembered"));
    removeTemporaryFilesFromSignal();
  });
  EXPECT_FALSE(dir.exists("remembered"));
  EXPECT_TRUE(dir.exists("forgotten"));
  EXPECT_TRUE(dir.exists("kept"));
}

// Every mixture of two of the paths "p" and length times one letter of the
// first threads, a head of one and a tail of the other, written as empty files.
std::vector<std::string> writeEveryMixture(const TempDir& dir, int threads, int length) {
  std::vector<std::string> mixtures;
  for (int from = 0; from < threads; ++from) {
    for (int to = 0; to < threads; ++to) {
      if (from == to) continue;
      for (int cut = 1; cut < length; ++cut) {
        const std::string name = "p" + std::string(cut, static_cast<char>('a' + from)) +
                                 std::string(length - cut, static_cast<char>('a' + to));
        dir.write(name, "");
        mixtures.push_back(name);
      }
    }
  }
  return mixtures;
}

// Threads remember and forget paths of one length while removal reads them, as
// the signal handler does: a path copied while its slot was written again is
// never taken for a file to remove, so no mixture of two paths is removed.
TEST_F(PendingTemporariesTest, RemovalNeverTakesAPathHalfWritten) {
  constexpr int threads = 4;
  constexpr int length = 12;
  auto pathOf = [&](int thread) {
    return dir.at("p" + std::string(length, static_cast<char>('a' + thread)));
  };
  const std::vector<std::string> mixtures = writeEveryMixture(dir, threads, length);
  inAChild([&] {
    std::atomic<bool> stop{false};
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
      workers.emplace_back([&, t] {
        const std::string path = pathOf(t);
        while (!stop) {
          if (rememberTemporary(path)) forgetTemporary(path);
        }
      });
    }
    for (int pass = 0; pass < 20000; ++pass) removeTemporaryFilesFromSignal();
    stop = true;
    for (std::thread& worker : workers) worker.join();
    // Everything was forgotten again: the whole room is free.
    for (int i = 0; i < temporaryRoom(); ++i) EXPECT_TRUE(remember(dir.at(std::to_string(i))));
  });
  for (const std::string& name : mixtures) EXPECT_TRUE(dir.exists(name)) << name;
}

// After the removal no file written aside is begun, in that process only.
#ifndef _WIN32  // the parent untouched by its child's removal needs a child process
TEST_F(PendingTemporariesTest, AfterTheRemovalNoneIsBegun) {
  inAChild([] {
    ASSERT_TRUE(beginCreatingTemporary());
    endCreatingTemporary();
    removeTemporaryFilesFromSignal();
    EXPECT_FALSE(beginCreatingTemporary());
  });
  ASSERT_TRUE(beginCreatingTemporary());
  endCreatingTemporary();
}
#endif

#ifndef _WIN32  // Windows sends no signal to a thread
TEST(BlockedSignalsTest, BlocksEverySignalOfTheThreadWhileItLives) {
  sigset_t before, during, after;
  pthread_sigmask(SIG_SETMASK, nullptr, &before);
  {
    BlockedSignals blocked;
    pthread_sigmask(SIG_SETMASK, nullptr, &during);
  }
  pthread_sigmask(SIG_SETMASK, nullptr, &after);
  for (int s : {SIGINT, SIGTERM, SIGHUP, SIGWINCH, SIGCONT, SIGTSTP}) {
    EXPECT_EQ(sigismember(&during, s), 1) << s;
    EXPECT_EQ(sigismember(&after, s), sigismember(&before, s)) << s;
  }
}
#endif

}  // namespace

}  // namespace lumov
