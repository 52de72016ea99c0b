// The disk of a POSIX host: the program's names mapped to host paths, files read
// and written through the host's system calls.
#pragma once

#include <sys/types.h>

#include <optional>

#include "foundation/disk.h"

namespace lumov {

class PosixDisk : public Disk {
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
  void letGo(int descriptor) noexcept override;
  void syncDirectory(const std::string& directory) override;
  void abandonReplacement(Replacement& replacement) noexcept override;
  std::string fileKeyOfPlace(const std::string& name) noexcept override;
  std::string fileKey(const std::string& name) noexcept override;
  FileKind kindOf(const std::string& name) override;
  void checkChange(const std::string& name, DiskChange change) override;
  std::string hostPathOf(const std::string& name) noexcept override;
  bool mayWaitToOpen(const std::string& name) noexcept override;
  std::vector<std::string> fileNames(const std::string& directory) override;

 private:
  // What the file last removed leaves to the next one made under its name.
  struct OldFile {
    std::string name;
    mode_t mode = 0;
    uid_t owner = 0;
    gid_t group = 0;
  };
  void takeFromOldFile(int descriptor, const std::string& name);
  std::optional<OldFile> removed_;  // the program's thread only
};

}  // namespace lumov
