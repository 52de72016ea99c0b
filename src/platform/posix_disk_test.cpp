#include "platform/posix_disk.h"

#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/disk.h"
#include "foundation/run_time_error.h"
#include "platform/pending_temporaries.h"
#include "support/injected_faults.h"
#include "support/temp_dir.h"
#include "support/test_host.h"

namespace lumov {

namespace {

struct PosixDiskTest : testing::Test {
  TempDir dir;
  TestHost& testHost = useTestHost();

  void SetUp() override {
    testHost.environment["LUMOV_DRIVE_C"] = dir.path();
    dir.write("a.txt", "some text");
    dir.write("pd/dir1", "the old listing");
  }

  // The run-time error number the operation raises, 0 when it raises none.
  static int failureOf(const std::function<void()>& operation) {
    try {
      operation();
      return 0;
    } catch (const RunTimeError& error) {
      return error.number;
    }
  }

  bool anythingWrittenAside() const {
    for (const auto& entry : std::filesystem::directory_iterator(dir.at("pd"))) {
      if (entry.path().filename().string().rfind(".lumov-", 0) == 0) return true;
    }
    return false;
  }
};

// Looked up in another spelling, C:\A.TXT lists the drive's directory.
void openInOtherSpelling() {
  disk().open("C:\\A.TXT", DiskAccess::read);
}

void readOnce() {
  OpenedFile file = disk().open("C:\\a.txt", DiskAccess::read);
  char buffer[16];
  disk().read(file.descriptor.number(), buffer, sizeof buffer);
}

void beginAndAbandon() {
  Replacement replacement = disk().beginReplacement("C:\\pd\\dir1");
  disk().abandonReplacement(replacement);
}

// A file is the same file whatever name, link or letter case reaches it;
// nothing there is "", and a link that leads nowhere cannot be told.
TEST_F(PosixDiskTest, AFileHasOneFileKeyWhateverNameReachesIt) {
  PosixDisk disk;
  std::filesystem::create_hard_link(dir.at("pd/dir1"), dir.at("linked"));
  std::filesystem::create_symlink(dir.at("pd/dir1"), dir.at("symbolic"));
  std::filesystem::create_symlink(dir.at("nowhere"), dir.at("dangling"));
  const std::string listing = disk.fileKey("C:\\pd\\dir1");
  ASSERT_NE(listing, "");
  ASSERT_NE(listing, "?");
  EXPECT_EQ(disk.fileKey("C:\\PD\\DIR1"), listing);
  EXPECT_EQ(disk.fileKey("C:\\LINKED"), listing);
  EXPECT_EQ(disk.fileKey("C:\\symbolic"), listing);
  EXPECT_NE(disk.fileKey("C:\\a.txt"), listing);
  EXPECT_EQ(disk.fileKey("C:\\PD"), disk.fileKey("C:\\pd\\."));
  EXPECT_EQ(disk.fileKey("C:\\missing"), "");
  EXPECT_EQ(disk.fileKey("C:\\dangling"), "?");
}

// Each form of a file key tells apart what its callers compare: a file open
// twice (as opened), where a file is written (of a place) and what work ahead
// may read (of the file). A key that is "" tells nothing.
TEST_F(PosixDiskTest, EachFormOfAFileKeyTellsTheSamenessItsCallersNeed) {
  PosixDisk disk;
  std::filesystem::create_hard_link(dir.at("pd/dir1"), dir.at("pd/linked"));
  std::filesystem::create_symlink(dir.at("pd/dir1"), dir.at("pd/symbolic"));
  struct Case {
    const char* label;
    const char* first;
    const char* second;
    bool oneAsOpened;
    bool oneOfPlace;
    bool oneFile;
  };
  const Case cases[] = {
      {"letter case", "C:\\pd\\dir1", "C:\\PD\\DIR1", true, true, true},
      {"letter case, not made yet", "C:\\pd\\new", "C:\\PD\\NEW", false, true, false},
      {"a hard link", "C:\\pd\\dir1", "C:\\pd\\linked", false, false, true},
      {"a symbolic link", "C:\\pd\\dir1", "C:\\pd\\symbolic", false, false, true},
      {"another file", "C:\\pd\\dir1", "C:\\a.txt", false, false, false},
  };
  auto one = [](const std::string& first, const std::string& second) {
    return !first.empty() && first == second;
  };
  for (const Case& c : cases) {
    EXPECT_EQ(one(disk.fileKeyAsOpened(c.first), disk.fileKeyAsOpened(c.second)), c.oneAsOpened)
        << c.label;
    EXPECT_EQ(one(disk.fileKeyOfPlace(c.first), disk.fileKeyOfPlace(c.second)), c.oneOfPlace)
        << c.label;
    EXPECT_EQ(one(disk.fileKey(c.first), disk.fileKey(c.second)), c.oneFile) << c.label;
  }
}

TEST_F(PosixDiskTest, TooManyOpenFilesIs67WhateverTheOperation) {
  struct Case {
    const char* label;
    HostOperation operation;
    std::function<void()> run;
  };
  const Case cases[] = {
      {"open to read", HostOperation::open, [] { disk().open("C:\\a.txt", DiskAccess::read); }},
      {"open to write", HostOperation::open, [] { disk().open("C:\\new", DiskAccess::write); }},
      {"read", HostOperation::read, readOnce},
      {"list a directory", HostOperation::listDirectory, openInOtherSpelling},
      {"examine a name", HostOperation::status, [] { disk().kindOf("C:\\a.txt"); }},
      {"create a file aside", HostOperation::createTemporary, beginAndAbandon},
  };
  for (const Case& c : cases) {
    for (int error : {EMFILE, ENFILE}) {
      SCOPED_TRACE(testing::Message() << c.label << ", errno " << error);
      InjectedFaults faults(c.operation, 1, error);
      EXPECT_EQ(failureOf(c.run), 67);
    }
  }
}

// Sizes and positions past 4 GiB on every host, 32-bit ones too: a sparse
// file, so that nothing is written but the byte at the end.
TEST_F(PosixDiskTest, AFilePastFourGigabytesIsReadAndWrittenWhole) {
  const std::int64_t beyond = (std::int64_t{1} << 32) + 3;
  OpenedFile file = disk().open("C:\\big", DiskAccess::readWrite);
  const int descriptor = file.descriptor.number();
  disk().setLength(descriptor, beyond + 1);
  EXPECT_EQ(disk().length(descriptor), beyond + 1);
  disk().seek(descriptor, beyond);
  disk().write(descriptor, "Z", 1);
  disk().seek(descriptor, beyond - 1);
  char bytes[4] = {};
  EXPECT_EQ(disk().read(descriptor, bytes, sizeof bytes), 2);
  EXPECT_EQ(std::string(bytes, 2), std::string("\0Z", 2));
  EXPECT_EQ(std::filesystem::file_size(dir.at("big")), static_cast<std::uintmax_t>(beyond + 1));
}

// A change checked raises what making it raises, and changes nothing.
TEST_F(PosixDiskTest, ACheckedChangeFailsAsTheChangeItself) {
  namespace fs = std::filesystem;
  const fs::perms readOnly = fs::perms::owner_read | fs::perms::group_read;
  dir.write("ro/file", "kept");
  fs::permissions(dir.at("ro/file"), readOnly);
  dir.write("rodir/file", "kept");
  fs::permissions(dir.at("rodir"), readOnly | fs::perms::owner_exec);
  dir.makeDirectory("pd/sub");
  const char* const names[] = {"C:/pd/dir1",   "C:/pd/dir2", "C:/nope/dir1",
                               "C:/pd/sub",    "C:/ro/file", "C:/rodir/file",
                               "C:/rodir/new", "C:/a.txt/x", "Q:/pd/dir1"};
  Disk& disk = lumov::disk();
  for (const std::string name : names) {
    const int replaced = failureOf([&] {
      Replacement r = disk.beginReplacement(name);
      disk.abandonReplacement(r);
    });
    // Too many files written aside (67) is a shortage of the moment, which no
    // check can tell beforehand.
    if (replaced != 67) {
      EXPECT_EQ(failureOf([&] { disk.checkChange(name, DiskChange::replace); }), replaced) << name;
    }
    EXPECT_EQ(failureOf([&] { disk.checkChange(name, DiskChange::append); }),
              failureOf([&] { disk.open(name, DiskAccess::readWrite); }))
        << name;
    // Last: opening for writing creates the file.
    EXPECT_EQ(failureOf([&] { disk.checkChange(name, DiskChange::create); }),
              failureOf([&] { disk.open(name, DiskAccess::write); }))
        << name;
    EXPECT_FALSE(anythingWrittenAside());
  }
  fs::permissions(dir.at("rodir"), fs::perms::owner_all);
}

// A directory removed while the run lists it or syncs it is missing, as any
// missing directory part is: never a device fault.
TEST_F(PosixDiskTest, ADirectoryGoneMeanwhileIsMissing) {
  {
    SCOPED_TRACE("listed to look a name up");
    InjectedFaults faults(HostOperation::listDirectory, 1, ENOENT);
    EXPECT_EQ(failureOf(openInOtherSpelling), 76);
  }
  {
    SCOPED_TRACE("opened for its sync");
    dir.makeDirectory("gone");
    const std::string gone = dir.at("gone");
    std::filesystem::remove(gone);
    EXPECT_EQ(failureOf([&] { disk().syncDirectory(gone); }), 76);
  }
}

// A file written aside that could not be remembered for a signal to remove
// would outlive an interrupted run: the replacement is refused and nothing
// stays beside the old listing.
TEST_F(PosixDiskTest, AReplacementThatCannotBeRememberedIsNotBegun) {
  std::vector<std::string> filling;
  for (int i = 0; rememberTemporary(dir.at("taken" + std::to_string(i))); ++i) {
    filling.push_back(dir.at("taken" + std::to_string(i)));
  }
  EXPECT_EQ(failureOf(beginAndAbandon), 67);
  EXPECT_FALSE(anythingWrittenAside());
  EXPECT_EQ(dir.read("pd/dir1"), "the old listing");
  for (const std::string& path : filling) forgetTemporary(path);
  EXPECT_EQ(failureOf(beginAndAbandon), 0);
  EXPECT_FALSE(anythingWrittenAside());
}

// The descriptors this process has open, as the host lists them; -1 where it
// does not.
int openDescriptors() {
  std::error_code failure;
  std::filesystem::directory_iterator entries("/proc/self/fd", failure);
  if (failure) return -1;
  int count = 0;
  for (; entries != std::filesystem::directory_iterator(); ++entries) ++count;
  return count;
}

// The old listing is held open through the rename, so that freeing it is no
// part of it, until it is let go of; a new listing replaces none and holds
// nothing.
TEST_F(PosixDiskTest, PuttingInPlaceHoldsTheOldListingUntilLetGoOf) {
  if (openDescriptors() < 0) GTEST_SKIP() << "the host does not list open descriptors";
  PosixDisk disk;
  for (const bool replacesOne : {true, false}) {
    SCOPED_TRACE(replacesOne ? "an old listing" : "a new listing");
    const int before = openDescriptors();
    Replacement replacement = disk.beginReplacement(replacesOne ? "C:\\pd\\dir1" : "C:\\pd\\dir2");
    disk.makeDurable(replacement);
    OldListing oldListing = disk.putInPlace(replacement);
    EXPECT_EQ(oldListing.isHeld(), replacesOne);
    EXPECT_EQ(openDescriptors(), before + (replacesOne ? 1 : 0));
    oldListing.letGo();
    EXPECT_EQ(openDescriptors(), before);
  }
  EXPECT_EQ(dir.read("pd/dir1"), "");
}

// Removing a name that is a link removes the link, never the file it leads
// to; opening or removing through another user's link is 75, and that file is
// neither read nor written.
TEST_F(PosixDiskTest, LinksOfAnotherUserAreNeitherFollowedNorRemoved) {
  std::filesystem::create_symlink(dir.at("a.txt"), dir.at("pd/mine"));
  EXPECT_EQ(failureOf([] { disk().remove("C:\\PD\\MINE"); }), 0);
  EXPECT_FALSE(std::filesystem::is_symlink(dir.at("pd/mine")));
  EXPECT_EQ(dir.read("a.txt"), "some text");
  if (geteuid() != 0) GTEST_SKIP() << "links of another user need root";
  const std::string theirs = dir.at("pd/theirs");
  std::filesystem::create_symlink(dir.at("a.txt"), theirs);
  ASSERT_EQ(lchown(theirs.c_str(), 65534, 65534), 0);
  const DiskAccess accesses[] = {DiskAccess::read, DiskAccess::readRegular, DiskAccess::write,
                                 DiskAccess::readWrite};
  for (DiskAccess access : accesses) {
    EXPECT_EQ(failureOf([access] { disk().open("C:\\PD\\theirs", access); }), 75);
  }
  EXPECT_EQ(failureOf([] { disk().remove("C:\\PD\\theirs"); }), 75);
  EXPECT_EQ(failureOf([] { disk().beginReplacement("C:\\PD\\theirs"); }), 75);
  EXPECT_EQ(failureOf([] { disk().kindOf("C:\\PD\\theirs"); }), 75);
  EXPECT_TRUE(std::filesystem::is_symlink(theirs));
  EXPECT_EQ(dir.read("a.txt"), "some text");
  EXPECT_FALSE(anythingWrittenAside());
}

}  // namespace

}  // namespace lumov
