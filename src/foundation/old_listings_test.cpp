#include "foundation/old_listings.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/disk.h"
#include "support/memory_disk.h"

namespace lumov {

namespace {

// Closes nothing, but counts how often each descriptor is let go of.
struct LetGoCountingDisk : MemoryDisk {
  std::array<std::atomic<int>, 256> timesLetGoOf{};

  void letGo(int descriptor) noexcept override {
    ++timesLetGoOf.at(static_cast<std::size_t>(descriptor));
  }
  // The descriptors let go of, each as often as it was.
  std::vector<int> letGoOf() const {
    std::vector<int> descriptors;
    for (std::size_t n = 0; n < timesLetGoOf.size(); ++n) {
      for (int i = 0; i < timesLetGoOf[n].load(); ++i) descriptors.push_back(static_cast<int>(n));
    }
    return descriptors;
  }
};

using Descriptors = std::vector<int>;

class OldListingsTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(oldListingsWait()); }
  // Nothing left waiting for another test, while the disk is still there.
  void TearDown() override { letGoOfOldListings(); }

  LetGoCountingDisk disk;
};

// Kept while fewer than the room wait; beyond it, let go of at once. Each
// kept one is let go of by the one that takes it, and only then.
TEST_F(OldListingsTest, KeptWhileThereIsRoomAndLetGoOfOneByOne) {
  EXPECT_TRUE(letGoOfLater(OldListing(disk, 1), 2));
  EXPECT_TRUE(letGoOfLater(OldListing(disk, 2), 2));
  EXPECT_EQ(disk.letGoOf(), Descriptors{});
  EXPECT_FALSE(letGoOfLater(OldListing(disk, 3), 2));
  EXPECT_EQ(disk.letGoOf(), Descriptors{3});
  EXPECT_TRUE(oldListingsWait());

  EXPECT_TRUE(letGoOfOneOldListing());
  EXPECT_EQ(disk.letGoOf().size(), 2u);
  EXPECT_TRUE(oldListingsWait());
  EXPECT_TRUE(letGoOfOneOldListing());
  EXPECT_FALSE(oldListingsWait());
  EXPECT_FALSE(letGoOfOneOldListing());
  EXPECT_EQ(disk.letGoOf(), (Descriptors{1, 2, 3}));
}

// An empty old listing is never kept: nothing waits for it.
TEST_F(OldListingsTest, AnEmptyOneIsNotKept) {
  EXPECT_FALSE(letGoOfLater(OldListing(), 2));
  EXPECT_FALSE(oldListingsWait());
  EXPECT_FALSE(letGoOfOneOldListing());
}

// Every one that waits is let go of at once, and only once.
TEST_F(OldListingsTest, AllThatWaitAreLetGoOfAtOnce) {
  for (int n = 1; n <= 3; ++n) ASSERT_TRUE(letGoOfLater(OldListing(disk, n), 8));
  letGoOfOldListings();
  EXPECT_FALSE(oldListingsWait());
  EXPECT_EQ(disk.letGoOf(), (Descriptors{1, 2, 3}));
  letGoOfOldListings();
  EXPECT_EQ(disk.letGoOf(), (Descriptors{1, 2, 3}));
}

// Threads that take them while the program keeps more, and now and then lets
// go of all that wait, let go of each exactly once.
TEST_F(OldListingsTest, ThreadsLetGoOfEachExactlyOnce) {
  constexpr int count = 200;
  std::atomic<bool> keeping{true};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      while (letGoOfOneOldListing() || keeping.load()) std::this_thread::yield();
    });
  }
  for (int n = 1; n <= count; ++n) {
    letGoOfLater(OldListing(disk, n), 8);
    if (n % 50 == 0) letGoOfOldListings();
  }
  keeping = false;
  for (std::thread& thread : threads) thread.join();
  EXPECT_FALSE(oldListingsWait());
  for (int n = 1; n <= count; ++n) EXPECT_EQ(disk.timesLetGoOf.at(n).load(), 1) << n;
}

}  // namespace

}  // namespace lumov
