// The files of the host, named as the program forms them ("C:\GT\lv.cnf"). Every
// operation raises RunTimeError with the run-time error number of its failure,
// leaving `where` for the caller to fill in; an operation on a name may fill in
// the name and its host path. A lookup that cannot look (a
// directory that cannot be listed, an I/O error) fails; it never means "absent".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace lumov {

class Disk;

// An open file of a disk, owned: closed when it goes, on every path.
class Descriptor {
 public:
  Descriptor() = default;
  Descriptor(Disk& disk, int number) : disk_(&disk), number_(number) {}
  Descriptor(Descriptor&& other) noexcept;
  Descriptor& operator=(Descriptor&& other) noexcept;
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor();  // closes without raising

  bool isOpen() const { return number_ >= 0; }
  int number() const { return number_; }
  // Closes and raises what closing reports; closed afterwards in any case.
  void close();
  // Gives the descriptor up to the caller, who closes it.
  int release() noexcept {
    const int number = number_;
    number_ = -1;
    return number;
  }

 private:
  Disk* disk_ = nullptr;
  int number_ = -1;
};

// The old file a replacement was put in place of, held open by a descriptor
// of its own so that freeing its blocks is no part of the rename; empty when
// none is held. Owned: let go of (its descriptor closed) when it goes, or
// sooner by letGo, on any thread, never raising.
class OldListing {
 public:
  OldListing() = default;
  OldListing(Disk& disk, int number) : disk_(&disk), number_(number) {}
  OldListing(OldListing&& other) noexcept;
  OldListing& operator=(OldListing&& other) noexcept;
  OldListing(const OldListing&) = delete;
  OldListing& operator=(const OldListing&) = delete;
  ~OldListing() { letGo(); }

  bool isHeld() const { return number_ >= 0; }
  void letGo() noexcept;

 private:
  Disk* disk_ = nullptr;
  int number_ = -1;
};

enum class DiskAccess {
  read,  // an existing file, from its first byte
  // The same for work done ahead: only a regular file, found so without
  // waiting (a named pipe is never opened); any other kind fails with 75.
  readRegular,
  write,      // created, or emptied when it exists
  readWrite,  // created empty when missing, for reading and writing
};

// read or readRegular: the file must be there, and is not changed.
inline bool isReading(DiskAccess access) {
  return access == DiskAccess::read || access == DiskAccess::readRegular;
}

enum class FileKind { missing, file, directory, other };

// A change a run makes to a name, for checkChange.
enum class DiskChange {
  create,   // open with write
  append,   // open with readWrite
  replace,  // beginReplacement
  remove,
};

// Which file a name is, told by a "file key": a text that two names give
// alike when they lead to one file. It has three forms, for what callers
// compare; keys of different forms are never compared.
// - As opened (fileKeyAsOpened, OpenedFile and Replacement::keyAsOpened): the
//   file that open gives, for telling a file open twice. A name not made yet
//   has one, in its own letter case where the host's names have letter case.
// - Of a place (fileKeyOfPlace, Replacement::keyOfPlace): the directory and
//   the name there in any letter case, for telling where a file is written,
//   a name not made yet included.
// - Of the file (fileKey): the file itself, through links and hard links, for
//   telling what work done ahead may read.

struct OpenedFile {
  Descriptor descriptor;
  std::string keyAsOpened;  // its file key as opened (fileKeyAsOpened)
  bool mayWait = false;     // not a regular file: opening or reading it may wait
  std::string hostPath;     // the host path it was opened at, for reports
};

// A file written aside and put in place of its target when finished.
struct Replacement {
  Descriptor descriptor;  // the file written aside
  std::string temporary;  // its host path, in the target's directory
  std::string target;     // the host path it replaces
  // What it takes of the old file, read when the replacement began: its
  // permission bits, and its owner and group (-1: a new file) where allowed.
  unsigned mode = 0;
  std::int64_t owner = -1;
  std::int64_t group = -1;
  std::string directory;    // the host path of the target's directory
  std::string keyOfPlace;   // the target's, as fileKeyOfPlace gives it
  std::string keyAsOpened;  // the target's, as fileKeyAsOpened gives it
};

class Disk {
 public:
  virtual ~Disk() = default;

  // The file key open gives a name (OpenedFile::keyAsOpened), without opening
  // it: on a POSIX host its host path, a link on the way as named. Raises what
  // looking the name up raises.
  virtual std::string fileKeyAsOpened(const std::string& name) = 0;
  // The file opened with that access. Reading, a missing file is 53 (76 when
  // its directory is missing too); a directory, or a file that refuses the
  // access, is 75.
  virtual OpenedFile open(const std::string& name, DiskAccess access) = 0;
  // Sizes and positions are 64-bit on every host: a file may pass 2 GiB.
  // The count read: the buffer filled as far as the file goes, fewer bytes
  // only at its end.
  virtual std::int64_t read(int descriptor, char* buffer, std::int64_t size) = 0;
  // All of it written at the position (a full disk: 61).
  virtual void write(int descriptor, const char* data, std::int64_t size) = 0;
  virtual std::int64_t length(int descriptor) = 0;  // the open file's, in bytes
  // The open file cut or grown to the length; its position unchanged.
  virtual void setLength(int descriptor, std::int64_t length) = 0;
  // The position of the next read or write, in bytes from the first.
  virtual void seek(int descriptor, std::int64_t position) = 0;
  // The descriptor is closed whether or not this raises.
  virtual void close(int descriptor) = 0;
  // The file removed (a link itself, not the file it leads to): a missing one
  // is 53 (76 when its directory is missing too), a directory or a read-only
  // file 75. On a host with permission bits, the next file this process makes
  // under the same name by opening it with readWrite (the error log begun
  // again) takes the removed one's, and its owner and group where the process
  // may give them.
  virtual void remove(const std::string& name) = 0;
  // An existing target that is a directory or read-only: 75, nothing created.
  virtual Replacement beginReplacement(const std::string& name) = 0;
  // The file written aside made durable, given what it takes of the old file,
  // and closed (whether or not this raises). Safe on any thread.
  virtual void makeDurable(Replacement& replacement) = 0;
  // The durable file renamed over its target; a failure removes it, leaving
  // the target as it was. The old file may be held, so that freeing it is no
  // part of the rename: the old listing, or an empty one.
  virtual OldListing putInPlace(Replacement& replacement) = 0;
  // Closes the descriptor of an old listing putInPlace gave, for OldListing
  // alone. Safe on any thread; never raises.
  virtual void letGo(int descriptor) noexcept { (void)descriptor; }
  // The renames into a directory (a replacement's) made durable.
  virtual void syncDirectory(const std::string& directory) = 0;
  // Closes and removes the file written aside; never raises. Safe on any thread.
  virtual void abandonReplacement(Replacement& replacement) noexcept = 0;

  // The file key of the place a name leads to, as beginReplacement gives it
  // (Replacement::keyOfPlace): its directory and its name there, whatever
  // their letter case, a name not made yet included. "" when that cannot be
  // told for certain (a link at its end, a failure to look). Never raises.
  virtual std::string fileKeyOfPlace(const std::string& name) noexcept = 0;
  // The file key of the file a name leads to, the same whatever name, link,
  // hard link or letter case reaches it: "" when there is none (not even a
  // link), "?" when that cannot be told (a link that leads nowhere, a
  // failure to look). Never raises.
  virtual std::string fileKey(const std::string& name) noexcept {
    (void)name;
    return "?";
  }

  // What is at the name, missing when nothing is; raises what looking the
  // name up raises.
  virtual FileKind kindOf(const std::string& name) = 0;
  // Whether opening the name for reading may wait (it is there and no regular
  // file, such as a named pipe). Only a hint: never raises, false when unsure.
  virtual bool mayWaitToOpen(const std::string& name) noexcept {
    (void)name;
    return false;
  }
  // The names of the regular files of a directory, in byte order; a missing
  // directory is 76.
  virtual std::vector<std::string> fileNames(const std::string& directory) = 0;

  // Raises what making that change to the name would raise, as far as can be
  // told without making it: nothing is created, opened or changed. Raising
  // nothing promises no success (a disk that fills up, a fault).
  virtual void checkChange(const std::string& name, DiskChange change) {
    (void)name;
    (void)change;
  }
  // The host path a name leads to, for telling the operator, also where the
  // name cannot be looked up; never compared. Never raises.
  virtual std::string hostPathOf(const std::string& name) noexcept { return name; }
};

Disk& disk();
void setDisk(Disk& newDisk);

}  // namespace lumov
