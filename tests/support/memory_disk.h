// A disk held in memory, for tests and fuzz targets: files by their exact
// names ("A:\UPLOAD.ZIP"), no letter-case matching and no host. A directory is
// every name before a "\" of a file's name, and every drive root ("A:"); a
// bare name lies in the directory "". Failures raise the run-time errors
// the real disk raises: 53 for a missing file, 76 for a missing directory, 75
// for a name that is a directory, 52 for a descriptor that is not open.
#pragma once

#include <map>
#include <string>

#include "foundation/disk.h"

namespace lumov {

class MemoryDisk : public Disk {
 public:
  std::map<std::string, std::string> files;  // name to content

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
  void makeDurable(Replacement& replacement) override { replacement.descriptor.close(); }
  OldListing putInPlace(Replacement& replacement) override;
  void abandonReplacement(Replacement& replacement) noexcept override;
  void syncDirectory(const std::string&) override {}
  std::string fileKeyOfPlace(const std::string& name) noexcept override { return name; }
  std::string fileKey(const std::string& name) noexcept override {
    return files.count(name) != 0 || isDirectory(name) ? name : "";
  }
  FileKind kindOf(const std::string& name) override;
  std::vector<std::string> fileNames(const std::string& directory) override;

  int openCount() const { return static_cast<int>(open_.size()); }

 private:
  struct OpenState {
    std::string name;
    std::int64_t position = 0;
    bool writable = false;
  };
  OpenState& stateOf(int descriptor);
  bool isDirectory(const std::string& name) const;
  void requireDirectoryOf(const std::string& name) const;

  std::map<int, OpenState> open_;
  int nextDescriptor_ = 3;
  int nextTemporary_ = 0;
};

}  // namespace lumov
