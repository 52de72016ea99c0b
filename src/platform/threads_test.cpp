#include "platform/threads.h"

#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

namespace lumov {

namespace {

std::atomic<int> startedThreads{0};
std::atomic<bool> everySignalBlocked{false};
std::atomic<bool> onTheProgramsThread{true};

void noteHowItRuns() {
  sigset_t mask;
  pthread_sigmask(SIG_SETMASK, nullptr, &mask);
  bool all = true;
  for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGWINCH, SIGCONT, SIGTSTP, SIGUSR1}) {
    all = all && sigismember(&mask, s) == 1;
  }
  everySignalBlocked = all;
  onTheProgramsThread = onProgramThread();
  ++startedThreads;
}

// Signals reach the program's thread alone: a thread started beside it blocks
// every one, and the thread that starts it keeps its own mask.
TEST(ThreadsTest, AThreadStartsWithEverySignalBlocked) {
  nameProgramThread();
  sigset_t before, after;
  pthread_sigmask(SIG_SETMASK, nullptr, &before);
  ASSERT_TRUE(startThreadWithSignalsBlocked(noteHowItRuns));
  pthread_sigmask(SIG_SETMASK, nullptr, &after);
  while (startedThreads == 0) std::this_thread::yield();
  EXPECT_TRUE(everySignalBlocked);
  EXPECT_FALSE(onTheProgramsThread);
  EXPECT_TRUE(onProgramThread());
  for (int s : {SIGINT, SIGTERM, SIGWINCH}) {
    EXPECT_EQ(sigismember(&after, s), sigismember(&before, s)) << s;
  }
  joinStartedThreads();
}

std::atomic<int> endedThreads{0};

// The process's mapped address space (VmSize), 0 where the host does not say.
long addressSpaceKiB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmSize:", 0) == 0) return std::atol(line.c_str() + 7);
  }
  return 0;
}

void endAfterAWhile() {
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ++endedThreads;
}

// Joining waits for every thread started to end, each on a stack of its own
// that is given back: the address space is as it was before they started.
TEST(ThreadsTest, JoiningWaitsForEveryThreadStarted) {
  nameProgramThread();
  // One round first, so that what starting threads sets up once is there.
  ASSERT_TRUE(startThreadWithSignalsBlocked(endAfterAWhile));
  joinStartedThreads();
  [[maybe_unused]] const long before = addressSpaceKiB();
  for (int round = 0; round < 3; ++round) {
    endedThreads = 0;
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(startThreadWithSignalsBlocked(endAfterAWhile));
    joinStartedThreads();
    EXPECT_EQ(endedThreads.load(), 4);
  }
  joinStartedThreads();  // none left: returns at once
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__) && \
    !defined(LUMOV_UNDER_EMULATOR)
  // Four stacks kept would be 32 MiB or more. (An emulator maps memory of its
  // own as it translates, and a sanitized build far more than it uses.)
  if (before > 0) {
    EXPECT_LT(addressSpaceKiB() - before, 4 * 1024);
  }
#endif
}

TEST(ThreadsTest, ThereIsAlwaysAProcessorToRunOn) {
  const int usable = usableProcessors();
  EXPECT_GE(usable, 1);
  const unsigned present = std::thread::hardware_concurrency();
  // 0 means the number is unknown, which leaves no upper bound to compare with.
  if (present > 0) {
    EXPECT_LE(usable, static_cast<int>(present));
  }
}

}  // namespace

}  // namespace lumov
