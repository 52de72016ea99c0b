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

enum class FileKind { missing, file, directory, other };

// A change a run makes to a name, for checkChange.
enum class DiskChange {
  create,   // open with write
  append,   // open with readWrite
  replace,  // beginReplacement
  remove,
};

struct OpenedFile {
  Descriptor descriptor;
  std::string identity;  // the host path: two names of one file give the same
  bool mayWait = false;  // not a regular file: opening or reading it may wait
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
  std::string directory;  // the host path of the target's directory
  std::string place;      // where the target is, as placeOf gives it
  // The target's identity as open gives it, where that is not its host path
  // (a file index); "" where it is.
  std::string identity;
};

class Disk {
 public:
  virtual ~Disk() = default;

  // The identity a name has when opened, without opening it.
  virtual std::string identityOf(const std::string& name) = 0;
  virtual OpenedFile open(const std::string& name, DiskAccess access) = 0;
  // Sizes and positions are 64-bit on every host: a file may pass 2 GiB.
  // Fills the buffer as far as the file goes; fewer bytes only at its end.
  virtual std::int64_t read(int descriptor, char* buffer, std::int64_t size) = 0;
  virtual void write(int descriptor, const char* data, std::int64_t size) = 0;  // all of it
  virtual std::int64_t length(int descriptor) = 0;
  virtual void setLength(int descriptor, std::int64_t length) = 0;
  virtual void seek(int descriptor, std::int64_t position) = 0;
  // The descriptor is closed whether or not this raises.
  virtual void close(int descriptor) = 0;
  virtual void remove(const std::string& name) = 0;
  // remove for a file that is begun again (the error log): the file the next
  // open makes under the name takes the old one's permission bits, and its
  // owner and group where the process may give them.
  virtual void removeToMakeAnew(const std::string& name) { remove(name); }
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
  // The place a name leads to (its directory and its name there), the same
  // for two names of one file whatever their letter case; "" when that cannot be told for certain
  // (a link, a failure to look). Never raises.
  virtual std::string placeOf(const std::string& name) noexcept = 0;

  // The file a name leads to, the same whatever name, link or letter case
  // reaches it: "" when there is none (not even a link), "?" when that cannot
  // be told (a link that leads nowhere, a failure to look). Never raises.
  virtual std::string fileIdentity(const std::string& name) noexcept {
    (void)name;
    return "?";
  }

  virtual FileKind kindOf(const std::string& name) = 0;
  // Whether opening the name for reading may wait (it is there and no regular
  // file, such as a named pipe). Only a hint: never raises, false when unsure.
  virtual bool mayWaitToOpen(const std::string& name) noexcept {
    (void)name;
    return false;
  }
  // The names of the regular files of a directory, in byte order.
  virtual std::vector<std::string> fileNames(const std::string& directory) = 0;

  // Raises what making that change to the name would raise, as far as can be
  // told without making it: nothing is created, opened or changed. Raising
  // nothing promises no success (a disk that fills up, a fault).
  virtual void checkChange(const std::string& name, DiskChange change) {
    (void)name;
    (void)change;
  }
  // The host path a name leads to, for telling the operator; never raises.
  virtual std::string hostPathOf(const std::string& name) noexcept { return name; }
};

Disk& disk();
void setDisk(Disk& newDisk);

}  // namespace lumov
