// The disk of a Windows host: the program's names mapped to UTF-16 paths,
// files read and written through the W functions of Windows.
#pragma once

#include "foundation/disk.h"

namespace lumov {

// Keeps open files as Windows handles in one table for the whole process, so that callers pass
// small descriptor numbers. Failures are raised as run-time errors, except by the noexcept
// methods. To replace a file, call beginReplacement, write to its descriptor, then makeDurable and
// putInPlace; abandonReplacement drops an unfinished one.
class WindowsDisk : public Disk {
 public:
  std::string fileKeyAsOpened(const std::string& name) override;
  OpenedFile open(const std::string& name, DiskAccess access) override;
  std::int64_t read(int descriptor, char* buffer, std::int64_t size) override;
  void write(int descriptor, const char* data, std::int64_t size) override;
  std::int64_t length(int descriptor) override;
  void setLength(int descriptor, std::int64_t length) override;
  void seek(int descriptor, std::int64_t position) override;
  void close(int descriptor) override;
  void remove(const std::string& name) override;
  Replacement beginReplacement(const std::string& name) override;
  void makeDurable(Replacement& replacement) override;
  OldListing putInPlace(Replacement& replacement) override;
  void syncDirectory(const std::string& directory) override;
  void abandonReplacement(Replacement& replacement) noexcept override;
  std::string fileKeyOfPlace(const std::string& name) noexcept override;
  // Empty means that nothing is there, and "?" that the file could not be identified, so callers
  // must keep the two apart.
  std::string fileKey(const std::string& name) noexcept override;
  FileKind kindOf(const std::string& name) override;
  std::vector<std::string> fileNames(const std::string& directory) override;
  void checkChange(const std::string& name, DiskChange change) override;
  std::string hostPathOf(const std::string& name) noexcept override;
};

}  // namespace lumov
