#include "platform/host_errors.h"

#include <cerrno>

#include <gtest/gtest.h>

namespace lumov {

namespace {

TEST(HostErrorsTest, HostErrorsMapOntoRunTimeErrors) {
  struct Case {
    int error;
    int reading, writing, fault, lookup;
  };
  // A directory that is gone while it is listed or looked into is missing
  // (76), never a device fault; too many open files is 67 for every operation.
  const Case cases[] = {
      {ENOENT, 53, 76, 57, 76},
#ifdef ESTALE  // not on Windows
      {ESTALE, 53, 67, 57, 76},
#endif
      {ENFILE, 67, 67, 67, 67}, {ENOTDIR, 76, 76, 57, 76}, {EACCES, 75, 75, 75, 75},
      {EPERM, 75, 75, 75, 75},  {EISDIR, 75, 75, 75, 75},  {ENOSPC, 61, 61, 61, 61},
#ifdef EDQUOT
      {EDQUOT, 61, 61, 61, 61},
#endif
      {EFBIG, 61, 61, 61, 61},  {EIO, 57, 57, 57, 57},     {ENAMETOOLONG, 64, 64, 57, 64},
      {ELOOP, 64, 64, 57, 64},  {EROFS, 70, 70, 70, 70},   {ETXTBSY, 70, 70, 70, 70},
      {EBUSY, 70, 70, 70, 70},  {EAGAIN, 70, 70, 70, 70},  {EMFILE, 67, 67, 67, 67},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(errorForOpen(c.error, DiskAccess::read), c.reading) << c.error;
    EXPECT_EQ(errorForOpen(c.error, DiskAccess::readRegular), c.reading) << c.error;
    EXPECT_EQ(errorForOpen(c.error, DiskAccess::write), c.writing) << c.error;
    EXPECT_EQ(errorForOpen(c.error, DiskAccess::readWrite), c.writing) << c.error;
    EXPECT_EQ(errorForFault(c.error), c.fault) << c.error;
    EXPECT_EQ(errorForLookup(c.error), c.lookup) << c.error;
  }
}

}  // namespace

}  // namespace lumov
