/*
 * Runs the host file calls on real files in a temporary directory while faults are injected into
 * them. A test arms one fault, through failNth or a HostFaults of its own, makes the calls, and
 * then compares results, errno, file contents or the number of calls counted. The fault record is
 * a member of the fixture and is installed by address, so arming another fault replaces the one
 * before.
 */
#include "platform/system_calls.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace lumov {

namespace {

struct SystemCallsTest : testing::Test {
  TempDir dir;
  HostFaults faults;

  // The installed pointer leads into this fixture, so it is withdrawn before the fixture is
  // destroyed.
  void TearDown() override { installHostFaults(nullptr); }

  // With error 0, hostRead and hostWrite halve the request instead of failing. The whole record is
  // replaced, so no count or setting of an earlier fault carries over.
  void failNth(HostOperation operation, long call, int error, bool fromThenOn = false) {
    faults = HostFaults{operation, call, error, fromThenOn};
    installHostFaults(&faults);
  }
};

// An interrupted call is made again and a short transfer continued: neither is
// a failure, and every byte arrives once.
TEST_F(SystemCallsTest, InterruptionsAndShortTransfersAreNoFailures) {
  const std::string data(10000, 'x');
  struct Case {
    const char* label;
    HostOperation operation;
    int error;
  };
  const Case cases[] = {
      {"interrupted write", HostOperation::write, EINTR},
      {"short write", HostOperation::write, 0},
      {"interrupted read", HostOperation::read, EINTR},
      {"short read", HostOperation::read, 0},
      {"interrupted open", HostOperation::open, EINTR},
      {"interrupted sync", HostOperation::sync, EINTR},
      {"interrupted close", HostOperation::close, EINTR},
  };
  for (const Case& c : cases) {
    const std::string path = dir.at("file");
    failNth(c.operation, 1, c.error);
    int out = hostOpen(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(out, 0) << c.label;
    EXPECT_TRUE(hostWrite(out, data.data(), static_cast<long>(data.size()))) << c.label;
    EXPECT_TRUE(hostSync(out)) << c.label;
    EXPECT_TRUE(hostClose(out)) << c.label;
    int in = hostOpen(path.c_str(), O_RDONLY, 0);
    // Asking for twice the file's size lets the end of the file stop the read. In the short read
    // case the first request is halved from 20000 to 10000 bytes, and a second call finds the end.
    std::string back(20000, '\0');
    EXPECT_EQ(hostRead(in, back.data(), 20000), 10000) << c.label;
    back.resize(10000);
    EXPECT_EQ(back, data) << c.label;
    // For the interrupted close this is the second call counted, since hostClose does not repeat
    // the first.
    hostClose(in);
    // The faulted call was made again or continued.
    EXPECT_GE(faults.calls[static_cast<int>(c.operation)], 2) << c.label;
  }
}

TEST_F(SystemCallsTest, AFailureSetsItsErrorAndADiskThatStaysFullStaysFull) {
  const std::string path = dir.at("file");
  // The write of abc is call 1 and succeeds; call 2 and those after it fail.
  failNth(HostOperation::write, 2, ENOSPC, true);
  int out = hostOpen(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  EXPECT_TRUE(hostWrite(out, "abc", 3));
  for (int attempt = 0; attempt < 3; ++attempt) {
    // Cleared so that the error of the attempt before cannot satisfy the check.
    errno = 0;
    EXPECT_FALSE(hostWrite(out, "def", 3));
    EXPECT_EQ(errno, ENOSPC);
  }
  // A failing close still closes: the descriptor is gone.
  failNth(HostOperation::close, 1, EIO);
  EXPECT_FALSE(hostClose(out));
  EXPECT_EQ(errno, EIO);
  EXPECT_EQ(fcntl(out, F_GETFD), -1);
  EXPECT_EQ(dir.read("file"), "abc");
}

// A fault of one descriptor fails only the calls on it, however many come
// before it on others.
TEST_F(SystemCallsTest, AFaultOfOneDescriptorLeavesTheOthersAlone) {
  const int first = hostOpen(dir.at("first").c_str(), O_WRONLY | O_CREAT, 0644);
  const int second = hostOpen(dir.at("second").c_str(), O_WRONLY | O_CREAT, 0644);
  faults = HostFaults{HostOperation::sync, 1, EIO, true, false, second};
  installHostFaults(&faults);
  EXPECT_TRUE(hostSync(first));
  EXPECT_TRUE(hostSync(first));
  EXPECT_FALSE(hostSync(second));
  EXPECT_EQ(errno, EIO);
  EXPECT_TRUE(hostSync(first));
  // Calls on both descriptors are counted, three on first and one on second, although the fault
  // applies to second alone.
  EXPECT_EQ(faults.calls[static_cast<int>(HostOperation::sync)], 4);
  hostClose(first);
  hostClose(second);
}

TEST_F(SystemCallsTest, AListingCutShortIsAFailureNotAShorterList) {
  dir.write("d/a", "");
  dir.write("d/b", "");
  const int listed = hostOpen(dir.at("d").c_str(), O_RDONLY | O_DIRECTORY, 0);
  ASSERT_GE(listed, 0);
  std::vector<std::string> names;
  ASSERT_TRUE(hostListDirectory(listed, names));
  // A directory is listed in no particular order.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"a", "b"}));
  failNth(HostOperation::listDirectory, 1, EIO);
  EXPECT_FALSE(hostListDirectory(listed, names));
  EXPECT_TRUE(names.empty());
  hostClose(listed);
  // The fault was for call 1, so this listing meets a real error: a regular file cannot be opened
  // as a directory.
  const int file = hostOpen(dir.at("d/a").c_str(), O_RDONLY, 0);
  ASSERT_GE(file, 0);
  EXPECT_FALSE(hostListDirectory(file, names));
  EXPECT_EQ(errno, ENOTDIR);
  hostClose(file);
}

TEST_F(SystemCallsTest, ATemporaryFileIsMadeAfreshWhenInterrupted) {
  failNth(HostOperation::createTemporary, 1, EINTR);
  std::string templ = dir.at(".lumov-XXXXXX");
  int descriptor = hostCreateTemporary(templ);
  ASSERT_GE(descriptor, 0);
  EXPECT_EQ(templ.find("XXXXXX"), std::string::npos);
  EXPECT_TRUE(dir.exists(templ.substr(dir.path().size() + 1)));
  hostClose(descriptor);
}

}  // namespace

}  // namespace lumov
