#include "foundation/disk.h"

#include <functional>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "support/memory_disk.h"

namespace lumov {

namespace {

using Descriptors = std::vector<int>;

// Closes nothing, but notes each descriptor it is asked to let go of.
struct LetGoRecordingDisk : MemoryDisk {
  Descriptors letGoOf;
  void letGo(int descriptor) noexcept override { letGoOf.push_back(descriptor); }
};

// An old listing is let go of exactly once, whichever way it goes; an empty
// one never reaches the disk.
TEST(OldListingTest, IsLetGoOfOnceWhicheverWayItGoes) {
  struct Case {
    const char* way;
    std::function<void(Disk&)> go;
    Descriptors letGoOf;
  };
  const Case cases[] = {
      {"when it goes", [](Disk& d) { const OldListing old(d, 5); }, {5}},
      {"by letGo, then again and when it goes",
       [](Disk& d) {
         OldListing old(d, 5);
         old.letGo();
         old.letGo();
       },
       {5}},
      {"moved, then both go",
       [](Disk& d) {
         OldListing old(d, 5);
         const OldListing moved(std::move(old));
       },
       {5}},
      {"moved over another, which is let go of first",
       [](Disk& d) {
         OldListing old(d, 5);
         OldListing other(d, 6);
         other = std::move(old);
       },
       {6, 5}},
      {"empty", [](Disk&) { OldListing().letGo(); }, {}},
  };
  for (const Case& c : cases) {
    LetGoRecordingDisk disk;
    c.go(disk);
    EXPECT_EQ(disk.letGoOf, c.letGoOf) << c.way;
  }
}

}  // namespace

}  // namespace lumov
