// The program's file names on a POSIX host.
#pragma once

#include <fcntl.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace lumov {

// A directory held open to look names up in it, closed when it goes. AT_FDCWD
// stands for the working directory and is never closed.
class HeldDirectory {
 public:
  HeldDirectory() = default;
  explicit HeldDirectory(int number) : number_(number) {}
  HeldDirectory(HeldDirectory&& other) noexcept : number_(std::exchange(other.number_, AT_FDCWD)) {}
  HeldDirectory& operator=(HeldDirectory&& other) noexcept;
  HeldDirectory(const HeldDirectory&) = delete;
  HeldDirectory& operator=(const HeldDirectory&) = delete;
  ~HeldDirectory();

  int number() const { return number_; }

 private:
  int number_ = AT_FDCWD;
};

// A name found on the host, ready to be used without a second lookup: the
// directory that holds its last component, open, and that component there.
// A symbolic link on the way, the last component included, is followed only
// when it belongs to this user or to root; another user's link is 75. Each
// component is examined on the descriptor of the directory before it, so what
// was checked is what is used.
struct FoundName {
  std::string path;         // resolveHostPath's: the spelling found, links as named
  std::string followed;     // the same file, every link replaced by where it leads
  HeldDirectory directory;  // the directory of followed's last component
  // That component, no link when looked at (but as keepLastLink says); "."
  // for a directory itself.
  std::string leaf;
};
// With keepLastLink, a link at the end is the entry found (checked for its
// owner all the same), not followed.
FoundName findHostName(const std::string& name, bool keepLastLink = false);

// The host path of a name: "\" and "/" separate, "X:" is the directory in
// LUMOV_DRIVE_X, "." and ".." resolve on the name, and each component matches an
// existing entry without regard to letter case (exact spelling first; a missing
// last one keeps its spelling). Empty name: 52; unmapped drive or missing
// directory: 76; a component the host refuses: 64. A directory that cannot be
// examined or listed raises the error of that failure.
// A component beyond ASCII (code page 437 bytes) that is not there in either
// letter case is looked for in its UTF-8 form, as the host's tools write names.
// Links are followed as findHostName says.
std::string resolveHostPath(const std::string& name);
// The host path a name leads to, for telling the operator which file a failure
// concerns: resolveHostPath's, or, where that fails, the directories found so
// far followed by the rest of the name as given; below the working directory
// when relative; "" for an empty name or a drive without a directory. Never
// raises.
std::string hostPathOf(const std::string& name) noexcept;

// The names in an open directory but "." and "..", in byte order; a failure to
// list raises. Safe on any thread. Shared with the names kept of the
// directory, so that a lookup does not copy them.
using DirectoryNames = std::shared_ptr<const std::vector<std::string>>;
DirectoryNames directoryNames(int directory);

// The directory part of a host path ("." for a bare name).
std::string parentOf(const std::string& path);
std::string joinPath(const std::string& directory, const std::string& component);

}  // namespace lumov
