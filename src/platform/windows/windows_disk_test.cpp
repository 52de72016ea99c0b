/*
 * Runs the Windows disk against real files in a temporary folder that stands in for drive C, and
 * checks the run-time error numbers, file contents and folder listings that result. The fixture
 * points the drive at the folder and puts two files in it before each test. Tests reach a file by
 * its program name through the disk and by its relative path through the folder, so that one route
 * checks the other.
 */
#include "platform/windows/windows_disk.h"

#include <windows.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/disk.h"
#include "foundation/run_time_error.h"
#include "platform/windows/windows_errors.h"
#include "platform/windows/windows_names.h"
#include "platform/windows/windows_text.h"
#include "support/injected_faults.h"
#include "support/temp_dir.h"
#include "support/test_host.h"

namespace lumov {

namespace {

struct WindowsDiskTest : testing::Test {
  TempDir dir;
  TestHost& testHost = useTestHost();
  WindowsDisk disk;

  void SetUp() override {
    testHost.environment["LUMOV_DRIVE_C"] = dir.path();
    dir.write("a.txt", "some text");
    dir.write("pd/dir1", "the old listing");
  }

  // The run-time error number the operation raises, 0 when it raises none.
  static int failureOf(const std::function<void()>& operation) {
    // Only a RunTimeError becomes a number; another exception passes through and fails the test.
    try {
      operation();
      return 0;
    } catch (const RunTimeError& error) {
      return error.number;
    }
  }

  std::wstring wideAt(const std::string& relative) const {
    // Goes through the disk's own name mapping, which takes either slash: "pd/dir1" is looked up
    // as "C:\pd/dir1".
    return windowsPathOf("C:\\" + relative).wide;
  }
  DWORD attributesAt(const std::string& relative) const {
    return GetFileAttributesW(wideAt(relative).c_str());
  }
  void setAttributes(const std::string& relative, DWORD attributes) const {
    // A failed assertion leaves only this helper; the calling test goes on.
    ASSERT_TRUE(SetFileAttributesW(wideAt(relative).c_str(), attributes));
  }

  // The whole replacement in its required order. makeDurable gives up the descriptor, so every
  // byte must be written before it. A failed move needs no cleaning up here, as putInPlace deletes
  // the temporary file itself.
  std::string replace(const std::string& name, const std::string& bytes) {
    Replacement replacement = disk.beginReplacement(name);
    disk.write(replacement.descriptor.number(), bytes.data(), static_cast<int>(bytes.size()));
    disk.makeDurable(replacement);
    disk.putInPlace(replacement);
    return replacement.target;
  }

  std::vector<std::string> filesIn(const std::string& relative) const {
    std::vector<std::string> names;
    // The iteration order is unspecified, so the tests compare either a single name or the count.
    // A temporary file left behind would show up in both.
    for (const auto& entry : std::filesystem::directory_iterator(dir.at(relative)))
      names.push_back(entry.path().filename().string());
    return names;
  }
};

TEST_F(WindowsDiskTest, NamesBecomeFolderPaths) {
  struct Case {
    std::string name, shown;
  };
  const std::string drive = hostWritten(dir.path());
  // Going up from the root stays at the root, and a drive without a mapping is kept as written.
  // Byte 9A is U with diaeresis in code page 437, which becomes C3 9C in UTF-8.
  const Case cases[] = {
      {"C:\\GT\\lv.cnf", drive + "\\GT\\lv.cnf"},
      {"c:/GT/lv.cnf", drive + "\\GT\\lv.cnf"},
      {"C:\\NOPE\\..\\GT", drive + "\\GT"},
      {"C:\\..\\..\\GT", drive + "\\GT"},
      {"C:lv.cnf", drive + "\\lv.cnf"},
      {"Q:\\BBS\\x", "Q:\\BBS\\x"},  // the machine's own drive
      {"C:\\M\x9aSIK", drive + "\\M\xc3\x9cSIK"},
      // A host path in the drive's folder is that path, not a name on the drive.
      {dir.at("GT/lv.cnf"), drive + "\\GT\\lv.cnf"},
  };
  for (const Case& c : cases) {
    const WindowsPath path = windowsPathOf(c.name);
    EXPECT_EQ(path.shown, c.shown) << c.name;
    // Searching back from position 0 can match only at the start, so this checks the prefix that
    // lifts the old path length limit.
    EXPECT_EQ(path.wide.rfind(L"\\\\?\\", 0), 0u) << c.name;
  }
  EXPECT_EQ(failureOf([] { windowsPathOf(""); }), 52);
  EXPECT_EQ(failureOf([] { windowsPathOf("C:\\" + std::string(256, 'x')); }), 64);
  EXPECT_EQ(failureOf([] { windowsPathOf("C:\\A|B"); }), 64);
  // A name that cannot be opened still gets a host path, because the disk asks for one while it is
  // reporting a failure.
  EXPECT_EQ(windowsHostPathOf("C:\\PD\\A|B"), drive + "\\PD\\A|B");
}

TEST_F(WindowsDiskTest, PathsPastTheOldLimitOf260) {
  std::string name = "C:";
  std::string relative;
  // Six parts of 60 letters with their separators come to 366 characters, past 260 before the file
  // name is added. Each level is made in turn because CreateDirectoryW makes only the last one.
  for (int i = 0; i < 6; ++i) {
    const std::string part = std::string(60, static_cast<char>('a' + i));
    name += "\\" + part;
    relative += (relative.empty() ? "" : "/") + part;
    ASSERT_TRUE(CreateDirectoryW(windowsPathOf(name).wide.c_str(), nullptr)) << i;
  }
  name += "\\files.bbs";
  ASSERT_GT(windowsPathOf(name).shown.size(), 260u);
  Descriptor written = disk.open(name, DiskAccess::write).descriptor;
  disk.write(written.number(), "long", 4);
  written.close();
  OpenedFile opened = disk.open(name, DiskAccess::read);
  char bytes[8];
  // Eight bytes are asked for and four are there: the read goes on until Windows returns nothing,
  // then gives the count so far.
  EXPECT_EQ(disk.read(opened.descriptor.number(), bytes, 8), 4);
}

TEST_F(WindowsDiskTest, WindowsErrorsMapOntoRunTimeErrors) {
  const std::pair<DWORD, int> cases[] = {
      {ERROR_FILE_NOT_FOUND, 53},    {ERROR_PATH_NOT_FOUND, 76},   {ERROR_ACCESS_DENIED, 75},
      {ERROR_DISK_FULL, 61},         {ERROR_HANDLE_DISK_FULL, 61}, {ERROR_TOO_MANY_OPEN_FILES, 67},
      {ERROR_SHARING_VIOLATION, 70}, {ERROR_LOCK_VIOLATION, 70},   {ERROR_WRITE_PROTECT, 70},
      {ERROR_INVALID_NAME, 64},      {ERROR_NOT_READY, 71},        {ERROR_CRC, 72},
      {ERROR_SECTOR_NOT_FOUND, 72},  {ERROR_NOT_SAME_DEVICE, 74},  {ERROR_GEN_FAILURE, 57},
  };
  for (const auto& [code, number] : cases) EXPECT_EQ(errorForWindows(code), number) << code;
}

TEST_F(WindowsDiskTest, MissingFilesAndFolders) {
  // Windows may report both cases as a missing file, so the disk looks at the parent folder:
  // present gives 53, absent gives 76.
  EXPECT_EQ(failureOf([&] { disk.open("C:\\nothing.txt", DiskAccess::read); }), 53);
  EXPECT_EQ(failureOf([&] { disk.open("C:\\NOPE\\x.txt", DiskAccess::read); }), 76);
  EXPECT_EQ(failureOf([&] { disk.open("C:\\NOPE\\x.txt", DiskAccess::write); }), 76);
  EXPECT_EQ(failureOf([&] { disk.remove("C:\\nothing.txt"); }), 53);
  EXPECT_EQ(failureOf([&] { disk.beginReplacement("C:\\NOPE\\dir1"); }), 76);
  EXPECT_EQ(disk.kindOf("C:\\NOPE\\x.txt"), FileKind::missing);
  EXPECT_EQ(disk.kindOf("C:\\PD"), FileKind::directory);
  EXPECT_EQ(disk.kindOf("C:\\a.txt"), FileKind::file);
  EXPECT_EQ(failureOf([&] { disk.open("C:\\PD", DiskAccess::read); }), 75);
}

// The attribute is the program's to read: a run as administrator (or under
// Wine as root) would otherwise be let through.
TEST_F(WindowsDiskTest, ReadOnlyAttributeRefusesEveryChange) {
  setAttributes("a.txt", FILE_ATTRIBUTE_READONLY);
  setAttributes("pd/dir1", FILE_ATTRIBUTE_READONLY);
  EXPECT_EQ(failureOf([&] { disk.open("C:\\a.txt", DiskAccess::write); }), 75);
  EXPECT_EQ(failureOf([&] { disk.open("C:\\a.txt", DiskAccess::readWrite); }), 75);
  EXPECT_EQ(failureOf([&] { disk.remove("C:\\a.txt"); }), 75);
  EXPECT_EQ(failureOf([&] { disk.beginReplacement("C:\\PD\\dir1"); }), 75);
  EXPECT_EQ(failureOf([&] { disk.open("C:\\a.txt", DiskAccess::read); }), 0);
  EXPECT_EQ(dir.read("a.txt"), "some text");
  EXPECT_EQ(dir.read("pd/dir1"), "the old listing");
  // The refusal comes before any temporary file is created, so the folder holds only the listing.
  EXPECT_EQ(filesIn("pd"), std::vector<std::string>{"dir1"});
  // Taken off again, since DeleteFileW refuses a file that still has the attribute.
  setAttributes("a.txt", FILE_ATTRIBUTE_NORMAL);
  setAttributes("pd/dir1", FILE_ATTRIBUTE_NORMAL);
}

// Whatever name or letter case reaches a file: volume and file index.
TEST_F(WindowsDiskTest, FileKeyAsOpenedIsTheFileWhateverItsName) {
  dir.write("gt/LUMOV.ERR", "log");
  const std::string key = disk.fileKeyAsOpened("C:\\GT\\Lumov.Err");
  EXPECT_EQ(disk.fileKeyAsOpened("c:\\gt\\lumov.err"), key);
  EXPECT_EQ(disk.fileKeyAsOpened(dir.at("gt/LUMOV.ERR")), key);
  const OpenedFile opened = disk.open("C:\\GT\\lumov.err", DiskAccess::readWrite);
  // The key taken from the open handle must equal the one looked up by name, or one file would
  // pass for two.
  EXPECT_EQ(opened.keyAsOpened, key);
  // A report names the path, never the index.
  EXPECT_EQ(opened.hostPath, disk.hostPathOf("C:\\GT\\lumov.err"));
  EXPECT_NE(disk.fileKeyAsOpened("C:\\a.txt"), key);
  EXPECT_EQ(disk.fileKeyOfPlace("C:\\PD\\DIR1"), disk.fileKeyOfPlace("c:\\pd\\dir1"));
  // dir2 does not exist: the key of a place needs only the folder's key and the last component in
  // small letters.
  EXPECT_NE(disk.fileKeyOfPlace("C:\\PD\\dir1"), disk.fileKeyOfPlace("C:\\PD\\dir2"));
}

TEST_F(WindowsDiskTest, ReplacedListingKeepsItsAttributesAndNothingIsLeft) {
  // The attributes are read when the replacement begins and set on the temporary file before the
  // move, so the new listing arrives already hidden.
  setAttributes("pd/dir1", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE);
  replace("C:\\PD\\DIR1", "the new listing");
  EXPECT_EQ(dir.read("pd/dir1"), "the new listing");
  EXPECT_NE(attributesAt("pd/dir1") & FILE_ATTRIBUTE_HIDDEN, 0u);
  EXPECT_EQ(filesIn("pd"), std::vector<std::string>{"dir1"});
  // With no old listing the mode is FILE_ATTRIBUTE_NORMAL, which makeDurable masks to 0 and so
  // sets nothing.
  replace("C:\\PD\\dir2", "a listing of its own");
  EXPECT_EQ(dir.read("pd/dir2"), "a listing of its own");

  Replacement abandoned = disk.beginReplacement("C:\\PD\\dir1");
  disk.abandonReplacement(abandoned);
  EXPECT_EQ(dir.read("pd/dir1"), "the new listing");
  EXPECT_EQ(filesIn("pd").size(), 2u);
}

// A virus scanner or an indexer holds the old listing for a moment.
TEST_F(WindowsDiskTest, ListingHeldForAMomentIsReplacedAfterIt) {
  // Sharing only reads makes Windows refuse the move. The disk pauses 50 ms up to 20 times, about
  // a second in all, so a hold of 300 ms ends well within its retries.
  HANDLE held = CreateFileW(wideAt("pd/dir1").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  std::thread release([held] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    CloseHandle(held);
  });
  // An expectation rather than an assertion, so that the join below is always reached: destroying
  // a thread not yet joined ends the process.
  EXPECT_EQ(failureOf([&] { replace("C:\\PD\\dir1", "the new listing"); }), 0);
  release.join();
  EXPECT_EQ(dir.read("pd/dir1"), "the new listing");
}

TEST_F(WindowsDiskTest, FileNamesAreTheRegularFilesInByteOrder) {
  dir.write("files/b.zip", "");
  dir.write("files/A.ZIP", "");
  dir.write("files/files.bbs", "");
  dir.makeDirectory("files/sub");
  // Capitals sort before small letters by byte value, so "A.ZIP" (65) precedes "b.zip" (98); the
  // subfolder is left out.
  EXPECT_EQ(disk.fileNames("C:\\FILES"), (std::vector<std::string>{"A.ZIP", "b.zip", "files.bbs"}));
  EXPECT_EQ(failureOf([&] { disk.fileNames("C:\\NOPE"); }), 76);
}

// The faults the tests inject reach the Windows disk's calls as on POSIX.
TEST_F(WindowsDiskTest, InjectedFaultsFailTheirCall) {
  // Stays open to the end of the test, and its file counts in the last listing.
  OpenedFile opened = disk.open("C:\\PD\\new", DiskAccess::write);
  {
    InjectedFaults full(HostOperation::write, 1, ENOSPC);
    EXPECT_EQ(failureOf([&] { disk.write(opened.descriptor.number(), "x", 1); }), 61);
  }
  {
    InjectedFaults refused(HostOperation::open, 1, EACCES);
    EXPECT_EQ(failureOf([&] { disk.open("C:\\a.txt", DiskAccess::read); }), 75);
  }
  // The fault strikes after the new bytes are written and closed but before the move, so the old
  // listing must survive.
  InjectedFaults fault(HostOperation::rename, 1, EIO);
  EXPECT_EQ(failureOf([&] { replace("C:\\PD\\dir1", "new"); }), 57);
  EXPECT_EQ(dir.read("pd/dir1"), "the old listing");
  // These are dir1 and the file opened above; a third would be a temporary file left by the failed
  // move.
  EXPECT_EQ(filesIn("pd").size(), 2u);
}

}  // namespace

}  // namespace lumov
