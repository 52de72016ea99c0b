/*
 * Checks that startThreadWithSignalsHeld blocks signals in the new thread and leaves its starter's
 * mask as it was, and that the processor count stays within bounds. The started thread leaves what
 * it finds in atomics, which the test reads after the counter has moved.
 */
#include "platform/threads.h"

#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <thread>

#include <gtest/gtest.h>

namespace lumov {

namespace {

std::atomic<int> startedThreads{0};
// Both flags start at the value the test rejects.
std::atomic<bool> everySignalHeld{false};
std::atomic<bool> onTheProgramsThread{true};

void noteHowItRuns() {
  sigset_t mask;
  // With a null new set the mask is only read.
  pthread_sigmask(SIG_SETMASK, nullptr, &mask);
  bool all = true;
  for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGWINCH, SIGCONT, SIGTSTP, SIGUSR1}) {
    all = all && sigismember(&mask, s) == 1;
  }
  everySignalHeld = all;
  onTheProgramsThread = onProgramThread();
  // Counted last: the waiting test reads both flags as soon as this is no longer 0.
  ++startedThreads;
}

// Signals reach the program's thread alone: a thread started beside it holds
// every one, and the thread that starts it keeps its own mask.
TEST(ThreadsTest, AThreadStartsWithEverySignalHeld) {
  nameProgramThread();
  sigset_t before, after;
  pthread_sigmask(SIG_SETMASK, nullptr, &before);
  ASSERT_TRUE(startThreadWithSignalsHeld(noteHowItRuns));
  pthread_sigmask(SIG_SETMASK, nullptr, &after);
  while (startedThreads == 0) std::this_thread::yield();
  EXPECT_TRUE(everySignalHeld);
  EXPECT_FALSE(onTheProgramsThread);
  EXPECT_TRUE(onProgramThread());
  for (int s : {SIGINT, SIGTERM, SIGWINCH}) {
    EXPECT_EQ(sigismember(&after, s), sigismember(&before, s)) << s;
  }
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
