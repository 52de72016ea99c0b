#include "foundation/files.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/run_time_error.h"
#include "support/injected_faults.h"
#include "support/memory_disk.h"
#include "support/temp_dir.h"
#include "support/test_host.h"

namespace lumov {

namespace {

using Lines = std::vector<std::string>;

// The fixture is built anew for each test, so no test sees the files of another. The directory is
// a member, so it outlives the files a test body holds open.
struct FilesTest : testing::Test {
  TempDir dir;
  TestHost& testHost = useTestHost();

  void SetUp() override { testHost.environment["LUMOV_DRIVE_C"] = dir.path(); }

  Lines readAll(const std::string& name) {
    // The file is closed by its destructor on return, so a test can write or replace the same file
    // right afterwards.
    TextFile file = openForInput(name);
    Lines lines;
    while (!atEnd(file)) lines.push_back(readLine(file));
    return lines;
  }

  // The names in the directory, so that a stray temporary file shows.
  Lines entries(const std::string& relative = "") {
    Lines names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.at(relative))) {
      names.push_back(entry.path().filename().string());
    }
    // A directory iterator gives its names in no set order; sorting lets the tests compare whole
    // lists.
    std::sort(names.begin(), names.end());
    return names;
  }
};

// Runs the operation and gives the number of its run-time error, or 0 when it raised none. Another
// kind of exception passes through and fails the test.
template <class Operation>
int failureOf(Operation operation) {
  try {
    operation();
  } catch (const RunTimeError& error) {
    return error.number;
  }
  return 0;
}

// The size is given because these texts hold bytes 0, and a string made from the bare pointer
// would stop at the first of them.
std::string bytes(const char* text, size_t size) {
  return std::string(text, size);
}

// Every mixture of line ends: CR LF, CR alone and LF alone each end a line,
// whatever came before, so that a file from the host's own tools reads like
// one written on DOS.
TEST_F(FilesTest, ReadLineSplitsAsTheTextRulesSay) {
  struct Case {
    std::string bytes;
    Lines lines;
  };
  // The octal \032 stands where a letter A to F follows: after \x1a the letter would be read as
  // one more hexadecimal digit. In the table, bytes 0 are dropped from a line but still count as
  // something left to read, so "A\r\n\0\0" gives "A" and then an empty line.
  const Case cases[] = {
      {"A\r\n\r\nB", {"A", "", "B"}},
      {"", {}},
      {"\032A\r\n", {}},
      {"A\r\nlast", {"A", "last"}},
      {"A\rB\r", {"A", "B"}},
      {"A\r\r\n", {"A", ""}},
      {"\r\n\rB", {"", "", "B"}},
      {"A\nB\n", {"A", "B"}},  // no further, empty line after the last LF
      {"A\nB\r\n", {"A", "B"}},
      {"A\n\r\nB", {"A", "", "B"}},  // LF, then CR LF
      {"A\n\rB", {"A", "", "B"}},    // LF CR is two line ends
      {"A\n\nB", {"A", "", "B"}},
      {"A\r\rB", {"A", "", "B"}},
      {"A\n\r\n\r\nB\n", {"A", "", "", "B"}},
      {"\nA", {"", "A"}},
      {bytes("A\r\0\nB", 5), {"A", "", "B"}},  // the LF is not the byte right after the CR
      {bytes("A\0B\0\r\n", 6), {"AB"}},        // bytes 0 are dropped
      {bytes("A\0\nB", 4), {"A", "B"}},
      {bytes("A\n\0\rB", 5), {"A", "", "B"}},
      {bytes("A\r\n\0\0", 5), {"A", ""}},  // bytes 0 after the last line end
      {bytes("A\n\0", 3), {"A", ""}},
      {"A\r\nB\032C\r\nD", {"A", "B"}},
      {"A\r\n\x1a\r\n", {"A"}},
      {"A\n\x1a\nB\n", {"A"}},  // a byte 26 after a LF ends the text
      {"A\nB\x1a", {"A", "B"}},
      {"A\r\x1a\n", {"A"}},
  };
  for (const Case& c : cases) {
    dir.write("in.txt", c.bytes);
    // The file is written as in.txt and opened as IN.TXT, so each case also goes through the
    // matching of names without regard to case.
    EXPECT_EQ(readAll("C:\\IN.TXT"), c.lines) << testing::PrintToString(c.bytes);
    TextFile file = openForInput("C:\\IN.TXT");
    // The views are stored as strings, because a view is good only until the next operation on the
    // file, and the atEnd of the next turn is one.
    Lines viewed;
    while (!atEnd(file)) viewed.emplace_back(readLineView(file));
    EXPECT_EQ(viewed, c.lines) << "as views: " << testing::PrintToString(c.bytes);
  }
}

// A file of line feeds alone, or of carriage returns alone, is read line by
// line across its buffers, also as views.
TEST_F(FilesTest, LinesEndedOneWayAcrossTheBuffer) {
  for (const char* lineEnd : {"\n", "\r", "\r\n"}) {
    std::string text;
    Lines expected;
    for (int n = 0; n < 20000; ++n) {
      expected.push_back(std::string(n % 37, 'a' + n % 26));
      text += expected.back() + lineEnd;
    }
    dir.write("ends.txt", text);
    EXPECT_EQ(readAll("C:\\ends.txt"), expected) << testing::PrintToString(lineEnd);
    TextFile file = openForInput("C:\\ends.txt");
    Lines viewed;
    while (!atEnd(file)) viewed.emplace_back(readLineView(file));
    EXPECT_EQ(viewed, expected) << testing::PrintToString(lineEnd);
  }
}

TEST_F(FilesTest, LinesLongerThanTheBufferAndLineEndsAcrossIt) {
  // The carriage return ends one read buffer and its line feed begins the next.
  const std::string first(64 * 1024 - 1, 'a');
  // Three megabytes are 48 times 64 KB, so this line has to be gathered from many buffers before
  // its end is found.
  const std::string huge(3 * 1024 * 1024, 'b');
  // The byte 26 directly after "tail" ends both that line and the text; what follows it must not
  // appear.
  dir.write("big.txt", first + "\r\n" + huge + "\r\n" + "tail" + "\x1a" + "never\r\n");
  EXPECT_EQ(readAll("C:\\big.txt"), (Lines{first, huge, "tail"}));
}

TEST_F(FilesTest, ReadLineAtTheEndAndAtEndOnWritingFiles) {
  dir.write("one.txt", "A\r\n");
  TextFile input = openForInput("C:\\one.txt");
  EXPECT_EQ(readLine(input), "A");
  // The line end of the last line is used up with the line, so no empty line is left behind it.
  EXPECT_TRUE(atEnd(input));
  try {
    readLine(input);
    FAIL();
  } catch (const RunTimeError& error) {
    EXPECT_EQ(error.number, 62);
    EXPECT_EQ(error.where, "readLine C:\\one.txt");
  }
  TextFile output = openForOutput("C:\\out.txt");
  TextFile appended = openForAppend("C:\\log.txt");
  // Both ways of writing are tried, since asking for the end makes sense for input alone and must
  // be refused with 54 for either.
  for (TextFile* file : {&output, &appended}) {
    try {
      atEnd(*file);
      FAIL();
    } catch (const RunTimeError& error) {
      EXPECT_EQ(error.number, 54);
    }
  }
}

TEST_F(FilesTest, AppendWritesAfterTheLastByteOrOverTheFirstByte26OfTheTail) {
  struct Case {
    const char* label;
    bool exists;
    std::string before, after;
  };
  // These two lengths lie on either side of the 128 bytes searched. With 200 the file has 203
  // bytes and the search starts at offset 75, past the byte 26 at offset 2, so it stays and X goes
  // to the end. With 100 the file has 103 bytes, all are searched, and the file is cut to 2 bytes
  // before X is written.
  const std::string far(200, 'z');
  const std::string near(100, 'y');
  const Case cases[] = {
      {"missing", false, "", "X\r\n"},
      {"empty", true, "", "X\r\n"},
      {"plain", true, "AB\r\n", "AB\r\nX\r\n"},
      {"final 26", true, "AB\x1a", "ABX\r\n"},
      {"26 within the last 128", true, "AB\x1a" + near, "ABX\r\n"},
      {"first of two 26", true, "AB\032C\032", "ABX\r\n"},
      {"26 before the last 128", true, "AB\x1a" + far, "AB\x1a" + far + "X\r\n"},
  };
  for (const Case& c : cases) {
    // Cleared first, so that the "missing" case really starts without a file and has to create it.
    std::filesystem::remove(dir.at("log.txt"));
    if (c.exists) dir.write("log.txt", c.before);
    TextFile log = openForAppend("C:\\log.txt");
    writeLine(log, "X");
    closeFile(log);
    EXPECT_FALSE(log.isOpen());
    EXPECT_EQ(dir.read("log.txt"), c.after) << c.label;
  }
}

TEST_F(FilesTest, OutputIsWrittenWholeAndCloseAllClosesEveryFile) {
  const std::string line(100000, 'q');  // longer than the write buffer
  TextFile first = openForOutput("C:\\first.txt");
  TextFile second = openForReplacement("C:\\second.txt");
  writeText(first, "no end ");
  writeLine(first, line);
  writeLine(second, "S");
  // Both variables still own their state here; closeAll reaches the files through the list of open
  // files and marks them closed, which is what isOpen then reports. The replacement is put in
  // place as well, not dropped.
  closeAll();
  EXPECT_FALSE(first.isOpen());
  EXPECT_FALSE(second.isOpen());
  EXPECT_EQ(dir.read("first.txt"), "no end " + line + "\r\n");
  EXPECT_EQ(dir.read("second.txt"), "S\r\n");
  closeFile(first);  // not open: nothing happens
  // A TextFile made without opening has no state at all; it must be refused with 52 before the
  // state is touched.
  EXPECT_EQ(failureOf([] {
              TextFile closed;
              readLine(closed);
            }),
            52);
}

// Names the operations as data, so that one table can pair them with names and numbers.
enum class Operation { input, output, append, replacement, remove };

// The file an opening returns is dropped at the end of its statement, so no case leaves a file
// open that would turn the number of a later one into 55.
void perform(Operation operation, const std::string& name) {
  switch (operation) {
    case Operation::input:
      openForInput(name);
      break;
    case Operation::output:
      openForOutput(name);
      break;
    case Operation::append:
      openForAppend(name);
      break;
    case Operation::replacement:
      openForReplacement(name);
      break;
    case Operation::remove:
      deleteFile(name);
      break;
  }
}

TEST_F(FilesTest, FailuresGiveTheirRunTimeErrorNumbers) {
  dir.write("ro.txt", "old");
  chmod(dir.at("ro.txt").c_str(), 0444);
  dir.write("wo.txt", "old");
  chmod(dir.at("wo.txt").c_str(), 0222);
  dir.makeDirectory("sub");
  dir.write("rodir/kept.txt", "");
  dir.write("gone.txt", "");
  chmod(dir.at("rodir").c_str(), 0555);
  dir.write("file.txt", "");
  struct Case {
    Operation operation;
    std::string name;
    int number;
  };
  const Case cases[] = {
      {Operation::input, "C:\\missing.txt", 53},
      {Operation::remove, "C:\\missing.txt", 53},
      {Operation::remove, "C:\\GONE.TXT", 0},
#ifndef _WIN32  // Windows has no folders without write permission
      {Operation::remove, "C:\\rodir\\kept.txt", 75},
#endif
      {Operation::input, "C:\\NOPE\\x.txt", 76},
      {Operation::output, "C:\\NOPE\\x.txt", 76},
      {Operation::replacement, "C:\\NOPE\\x.txt", 76},
      {Operation::input, "C:\\file.txt\\x.txt", 76},
      {Operation::input, "Q:\\x.txt", 76},
      {Operation::input, "C:\\sub", 75},
      {Operation::output, "C:\\SUB", 75},
      {Operation::append, "C:\\sub", 75},
      {Operation::replacement, "C:\\sub", 75},
      {Operation::remove, "C:\\sub", 75},
      {Operation::output, "C:\\RO.TXT", 75},
      {Operation::append, "C:\\ro.txt", 75},
      {Operation::replacement, "C:\\ro.txt", 75},
      {Operation::remove, "C:\\ro.txt", 75},
#ifndef _WIN32  // nor files that can be written but not read
      {Operation::append, "C:\\wo.txt", 75},
      {Operation::output, "C:\\rodir\\new.txt", 75},
      {Operation::replacement, "C:\\rodir\\new.txt", 75},
#endif
      {Operation::input, std::string("C:\\a\0b", 6), 64},
      {Operation::output, "C:\\" + std::string(300, 'n'), 64},
      {Operation::input, "", 52},
  };
  for (const Case& c : cases) {
    int number = 0;
    try {
      perform(c.operation, c.name);
    } catch (const RunTimeError& error) {
      number = error.number;
    }
    EXPECT_EQ(number, c.number) << static_cast<int>(c.operation) << " " << c.name;
  }
  EXPECT_EQ(dir.read("ro.txt"), "old");
  EXPECT_EQ(entries("rodir"), Lines{"kept.txt"});
  EXPECT_EQ(entries(), (Lines{"file.txt", "ro.txt", "rodir", "sub", "wo.txt"}));
}

TEST_F(FilesTest, FailureNamesTheOperationAndTheFile) {
  try {
    // There is no directory GT, so the number is 76 and not 53. The where text carries the name as
    // the program gave it, not the host path.
    openForInput("C:\\GT\\lv.cnf");
    FAIL();
  } catch (const RunTimeError& error) {
    EXPECT_EQ(error.number, 76);
    EXPECT_EQ(error.where, "openForInput C:\\GT\\lv.cnf");
  }
}

TEST_F(FilesTest, AFileOpenForWritingCannotBeOpenedForWritingAgain) {
  TextFile log = openForAppend("C:\\Lumov.Err");
  // Files are compared by their host path, so another letter case or a "." in the way still leads
  // to the file already open. The log is open for append throughout, and all three ways of writing
  // must be refused.
  EXPECT_EQ(failureOf([] { openForOutput("C:\\LUMOV.ERR"); }), 55);
  EXPECT_EQ(failureOf([] { openForAppend("c:\\lumov.err"); }), 55);
  EXPECT_EQ(failureOf([] { openForReplacement("C:\\.\\Lumov.Err"); }), 55);
  TextFile reading = openForInput("C:\\lumov.err");  // reading it is fine
  closeFile(log);
  // Closing the log took it off the list, so writing is allowed again, even with the file still
  // open for reading: input files do not count in the check.
  TextFile again = openForOutput("C:\\LUMOV.ERR");
  EXPECT_TRUE(again.isOpen());
}

// A host whose file key is no path (a volume and a file index): a failure
// still names the host path the file was opened at.
struct IndexedDisk : MemoryDisk {
  int failingReads = -1;  // a descriptor whose reads fail with 57
  std::string fileKeyAsOpened(const std::string& name) override { return keyOf(name); }
  OpenedFile open(const std::string& name, DiskAccess access) override {
    OpenedFile opened = MemoryDisk::open(name, access);
    opened.keyAsOpened = keyOf(name);
    opened.hostPath = "/host" + name;
    if (access == DiskAccess::read) failingReads = opened.descriptor.number();
    return opened;
  }
  std::int64_t read(int descriptor, char* buffer, std::int64_t size) override {
    if (descriptor == failingReads) raiseRunTimeError(57, "");
    return MemoryDisk::read(descriptor, buffer, size);
  }
  static std::string keyOf(const std::string& name) {
    std::string folded = name;
    for (char& c : folded) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return "7:" + std::to_string(std::hash<std::string>()(folded));
  }
};

TEST(FileFailures, NameTheHostPathWhereTheFileKeyIsNoPath) {
  useTestHost();
  IndexedDisk indexed;
  indexed.files["C:\\GT\\lumov.err"] = "";
  indexed.files["C:\\DL\\files.bbs"] = "LINE\r\n";
  setDisk(indexed);
  struct Case {
    const char* name;
    std::function<void()> operation;
    int number;
    std::string hostPath;
  };
  TextFile log = openForAppend("C:\\GT\\lumov.err");
  const Case cases[] = {
      {"read",
       [] {
         TextFile input = openForInput("C:\\DL\\files.bbs");
         readLine(input);
       },
       57, "/hostC:\\DL\\files.bbs"},
      {"open twice", [] { openForOutput("C:\\GT\\LUMOV.ERR"); }, 55, "/hostC:\\GT\\lumov.err"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      c.operation();
      ADD_FAILURE() << "no failure";
    } catch (const RunTimeError& error) {
      EXPECT_EQ(error.number, c.number);
      EXPECT_EQ(error.hostPath, c.hostPath);
    }
  }
  closeFile(log);
  useTestHost();
}

TEST_F(FilesTest, ReplacementTakesTheOldNameAndPermissionsOnlyWhenClosed) {
  dir.write("pd/DIR1", "old\r\n");
  chmod(dir.at("pd/DIR1").c_str(), 0640);
  TextFile listing = openForReplacement("C:\\PD\\dir1");
  writeLine(listing, "new");
  EXPECT_EQ(dir.read("pd/DIR1"), "old\r\n");
  closeFile(listing);
  EXPECT_EQ(dir.read("pd/DIR1"), "new\r\n");
  EXPECT_EQ(entries("pd"), Lines{"DIR1"});
#ifndef _WIN32  // where a replacement takes the old one's attributes instead
  struct stat info;
  ASSERT_EQ(stat(dir.at("pd/DIR1").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
#endif

  TextFile fresh = openForReplacement("C:\\PD\\dir2");
  EXPECT_FALSE(dir.exists("pd/dir2"));
  closeFile(fresh);
  EXPECT_EQ(entries("pd"), (Lines{"DIR1", "dir2"}));
}

// The replacement takes the bits the old listing had when it began, and fails
// rather than guess them.
TEST_F(FilesTest, ReplacementKeepsTheBitsItBeganWith) {
  dir.write("pd/dir1", "old\r\n");
  chmod(dir.at("pd/dir1").c_str(), 0640);
  TextFile listing = openForReplacement("C:\\PD\\dir1");
  chmod(dir.at("pd/dir1").c_str(), 0666);  // changed meanwhile
  closeFile(listing);
#ifndef _WIN32
  struct stat info;
  ASSERT_EQ(stat(dir.at("pd/dir1").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
#endif

  // The status of the old listing cannot be read: nothing is written aside.
  {
    InjectedFaults faults(HostOperation::status, 1, EIO, true);
    EXPECT_EQ(failureOf([] { openForReplacement("C:\\PD\\dir1"); }), 57);
  }
  EXPECT_EQ(entries("pd"), Lines{"dir1"});
}

// A host call interrupted by a signal is made again: no failure, the same files.
TEST_F(FilesTest, InterruptedHostCallsAreMadeAgain) {
  // One kind of host call is interrupted per turn, so a call that is not repeated shows under its
  // own name in the trace.
  const HostOperation operations[] = {
      HostOperation::open,   HostOperation::read,         HostOperation::write,
      HostOperation::seek,   HostOperation::length,       HostOperation::setLength,
      HostOperation::close,  HostOperation::sync,         HostOperation::createTemporary,
      HostOperation::rename, HostOperation::remove,       HostOperation::changeMode,
      HostOperation::status, HostOperation::listDirectory};
  for (HostOperation operation : operations) {
    SCOPED_TRACE(hostOperationName(operation));
    dir.write("pd/DIR1", "old\r\n");
    // The byte 26 at the end makes the append cut the file, which brings setLength into the
    // sequence.
    dir.write("Lumov.Err", "earlier\r\n\x1a");
    {
      InjectedFaults faults(operation, 1, EINTR);
      // The steps in this block are chosen to reach many kinds of host call: the replacement
      // writes aside and renames, the append seeks, reads and cuts, and the deletion removes.
      TextFile listing = openForReplacement("C:\\PD\\dir1");
      writeLine(listing, "new");
      closeFile(listing);
      TextFile log = openForAppend("C:\\LUMOV.ERR");
      writeLine(log, "line");
      closeFile(log);
      EXPECT_EQ(readAll("C:\\PD\\DIR1"), Lines{"new"});
      TextFile removed = openForOutput("C:\\PD\\Gone");
      closeFile(removed);
      deleteFile("C:\\PD\\GONE");
    }
    EXPECT_EQ(dir.read("Lumov.Err"), "earlier\r\nline\r\n");
    EXPECT_EQ(entries("pd"), Lines{"DIR1"});
  }
}

// A disk that fills in the middle of a line of the log: the line is cut back,
// so the log holds whole lines only.
TEST_F(FilesTest, AnAppendThatFailsPartWayIsCutBack) {
  const std::string before = "an earlier line\r\nand one with a byte 26\r\n\x1a";
  // With 1 the first write of the long line fails. With 2 the first part has gone out, but it does
  // not end in CR LF, so the end of the last whole line stays where the append began, at 41 bytes,
  // and the cut goes back to there.
  for (int failingWrite : {1, 2}) {
    dir.write("Lumov.Err", before);
    InjectedFaults faults(HostOperation::write, failingWrite, ENOSPC, true, true);
    int number = failureOf([] {
      TextFile log = openForAppend("C:\\Lumov.Err");
      writeLine(log, std::string(70000, 'x'));  // more than one write
      writeLine(log, "NO Description Found For:  C:\\FILES\\demo.zip");
      closeFile(log);
    });
    EXPECT_EQ(number, 61) << failingWrite;
    // The expected text lacks its final byte 26: opening for append cut that off before anything
    // was written, and the cut after the failure does not bring it back.
    EXPECT_EQ(dir.read("Lumov.Err"), before.substr(0, before.size() - 1)) << failingWrite;
  }
}

TEST_F(FilesTest, AFailedReplacementLeavesTheOldFileAndNoTemporaryFile) {
  const std::string old = "old listing\r\n";
  const std::string line(1000, 'x');
  struct Case {
    const char* label;
    std::int64_t failingWrite;  // the write that finds the disk full; 0: none
    int lines;
    bool close;
  };
  const Case cases[] = {
      {"disk full mid-write", 2, 300, false},
      {"disk full mid-write, then closed", 2, 300, true},
      {"disk full at the final flush", 1, 5, true},
      {"dropped without closing", 0, 300, false},
  };
  for (const Case& c : cases) {
    dir.write("pd/dir1", old);
    int number = 0;
    {
      InjectedFaults faults(HostOperation::write, c.failingWrite, ENOSPC, true);
      TextFile listing = openForReplacement("C:\\PD\\DIR1");
      number = failureOf([&] {
        for (int i = 0; i < c.lines; ++i) writeLine(listing, line);
      });
      // Closing after a failed write must not put the partial file in place.
      if (c.close) number = failureOf([&] { closeFile(listing); });
    }
    EXPECT_EQ(number, c.failingWrite == 0 ? 0 : 61) << c.label;
    EXPECT_EQ(dir.read("pd/dir1"), old) << c.label;
    EXPECT_EQ(entries("pd"), Lines{"dir1"}) << c.label;
  }
}

// A replacement made durable by the thread that wrote it raises there what
// writing failed with; the old file stays until it is put in place, and after
// any failure, with nothing beside it.
TEST_F(FilesTest, MadeDurableAheadAndPutInPlaceLater) {
  for (const std::int64_t failingWrite : {0, 1}) {
    dir.write("pd/dir1", "old\r\n");
    RunTimeError failure(0, "");
    {
      InjectedFaults faults(HostOperation::write, failingWrite, ENOSPC, true);
      TextFile listing = openForReplacement("C:\\PD\\DIR1");
      writeLine(listing, "new");
      try {
        makeDurable(listing);
        EXPECT_EQ(dir.read("pd/dir1"), "old\r\n");
        putInPlace(listing);
      } catch (const RunTimeError& error) {
        failure = error;
      }
      EXPECT_FALSE(failingWrite != 0 && listing.isOpen() &&
                   failureOf([&] { putInPlace(listing); }) == 0);
    }
    EXPECT_EQ(failure.number, failingWrite == 0 ? 0 : 61);
    EXPECT_EQ(failure.where, failingWrite == 0 ? "" : "closeFile C:\\PD\\DIR1");
    EXPECT_EQ(dir.read("pd/dir1"), failingWrite == 0 ? "new\r\n" : "old\r\n");
    EXPECT_EQ(entries("pd"), Lines{"dir1"});
  }
}

// Each step that puts a listing in place can fail: the old listing stays, and
// nothing is left beside it.
TEST_F(FilesTest, AFailurePuttingAListingInPlaceLeavesTheOldOne) {
  struct Case {
    HostOperation operation;
    int error;
    int number;
  };
  // The steps are listed with the host error that each meets: an I/O error comes out as 57, a
  // refused rename as 75.
  const Case cases[] = {
      {HostOperation::sync, EIO, 57},
      {HostOperation::changeMode, EIO, 57},
      {HostOperation::close, EIO, 57},
      {HostOperation::rename, EACCES, 75},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(hostOperationName(c.operation));
    dir.write("pd/dir1", "old\r\n");
    RunTimeError failure(0, "");
    {
      InjectedFaults faults(c.operation, 1, c.error);
      // Opening happens under the fault too, and has to succeed for the case to reach the step it
      // is about; the opening stands outside the try, so a failure there would end the test.
      TextFile listing = openForReplacement("C:\\PD\\dir1");
      writeLine(listing, "new");
      try {
        makeDurable(listing);
        putInPlace(listing);
      } catch (const RunTimeError& error) {
        failure = error;
      }
    }
    EXPECT_EQ(failure.number, c.number);
    EXPECT_EQ(failure.where, "closeFile C:\\PD\\dir1");
    EXPECT_EQ(dir.read("pd/dir1"), "old\r\n");
    EXPECT_EQ(entries("pd"), Lines{"dir1"});
  }
}

TEST_F(FilesTest, AFailedRenameLeavesNoTemporaryFile) {
  TextFile listing = openForReplacement("C:\\dir1");
  writeLine(listing, "new");
  // Making dir1/inside makes dir1 a directory. There was no dir1 when the replacement began, so
  // the opening had nothing to refuse; the rename is the first step to meet it, and a file cannot
  // be renamed over a directory.
  dir.makeDirectory("dir1/inside");  // the target became a directory meanwhile
  try {
    closeFile(listing);
    FAIL();
  } catch (const RunTimeError& error) {
    EXPECT_EQ(error.number, 75);
    EXPECT_EQ(error.where, "closeFile C:\\dir1");
  }
  EXPECT_EQ(entries(), Lines{"dir1"});
}

// Texts whose lines lie anywhere against the buffer: the view gives each line
// exactly as readLine does.
TEST_F(FilesTest, LineViewsAreTheLinesReadLineGives) {
  // CR and LF are listed twice, so they come up twice as often, in every order. Byte 26 is left
  // out, since it would end most texts near their start.
  const char alphabet[] = {'A', 'b', ' ', ',', '\r', '\n', '\0', '\r', '\n', 'x'};
  // The fixed seed gives the same texts in every run, so a round that fails can be repeated.
  std::mt19937 random(1994);
  for (int round = 0; round < 40; ++round) {
    std::string text;
    // Up to 300,000 bytes, which is more than four buffers of 64 KB.
    const size_t size = 1 + random() % 300000;
    while (text.size() < size) {
      // One turn in four adds a line of up to 199 letters; without these the text would be mostly
      // very short lines.
      if (random() % 4 == 0) {
        // A usual line, ended as on DOS or as on the host.
        text += std::string(random() % 200, 'L') + (random() % 3 == 0 ? "\n" : "\r\n");
      } else {
        text += alphabet[random() % sizeof alphabet];
      }
    }
    // Every fifth round, starting with the first, puts a byte 26 and more text at the end, which
    // neither way of reading may show.
    if (round % 5 == 0) text += '\x1a' + std::string("after the end\r\n");
    dir.write("lines.txt", text);
    Lines expected = readAll("C:\\LINES.TXT");
    Lines viewed;
    TextFile file = openForInput("C:\\LINES.TXT");
    while (!atEnd(file)) viewed.emplace_back(readLineView(file));
    // This compares two ways of reading, not the rules themselves; those are fixed by the table of
    // line ends above.
    ASSERT_EQ(viewed, expected) << "round " << round;
  }
  // A line far longer than the buffer comes whole.
  dir.write("huge.txt", "a\r\n" + std::string(200000, 'h') + "\r\nz");
  TextFile file = openForInput("C:\\HUGE.TXT");
  EXPECT_EQ(readLineView(file), "a");
  // The 200,000 bytes cannot lie whole in the buffer, so this view is taken from elsewhere and
  // must still be complete.
  EXPECT_EQ(readLineView(file), std::string(200000, 'h'));
  EXPECT_EQ(readLineView(file), "z");
  EXPECT_TRUE(atEnd(file));
  EXPECT_EQ(failureOf([&] { readLineView(file); }), 62);
}

// Lines built in place give the bytes writeLine gives, in the same writes.
TEST_F(FilesTest, LinesBuiltInPlaceAreWrittenAsWriteLineWritesThem) {
  std::mt19937 random(1990);
  std::vector<std::string> lines;
  for (int i = 0; i < 5000; ++i)
    lines.emplace_back(random() % 300, static_cast<char>('a' + i % 26));
  std::int64_t writes[2] = {};
  for (int inPlace = 0; inPlace < 2; ++inPlace) {
    InjectedFaults counting(HostOperation::write, 0, 0);
    TextFile file = openForOutput(inPlace ? "C:\\built" : "C:\\written");
    for (const std::string& line : lines) {
      if (inPlace) {
        char* room = startLine(file, static_cast<std::int64_t>(line.size()) + 10);
        std::memcpy(room, line.data(), line.size());
        endLine(file, room + line.size());
      } else {
        writeLine(file, line);
      }
    }
    closeFile(file);
    writes[inPlace] = counting.calls(HostOperation::write);
  }
  EXPECT_EQ(dir.read("built"), dir.read("written"));
  EXPECT_EQ(writes[1], writes[0]);
  EXPECT_GT(writes[0], 10);
}

TEST_F(FilesTest, AnAbandonedFileWritesNothingPending) {
  dir.write("Lumov.Err", "earlier\r\n");
  TextFile log = openForAppend("C:\\Lumov.Err");
  writeLine(log, "never written");
  // Destroying the file would still write the pending line; abandoning empties what is pending
  // first, so the log stays as it was.
  abandonFile(log);
  EXPECT_FALSE(log.isOpen());
  EXPECT_EQ(dir.read("Lumov.Err"), "earlier\r\n");
  dir.write("pd/dir1", "old\r\n");
  TextFile listing = openForReplacement("C:\\PD\\dir1");
  writeLine(listing, "new");
  // For a replacement the file written aside goes too, so the old listing is the one entry left.
  abandonFile(listing);
  EXPECT_EQ(entries("pd"), Lines{"dir1"});
  EXPECT_EQ(dir.read("pd/dir1"), "old\r\n");
}

}  // namespace

}  // namespace lumov
